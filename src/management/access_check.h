// Which door an entry on the overview screen opens: the switch password or one of the service
// codes.
#pragma once

#include <QString>
#include <array>

namespace management {

enum class AccessOutcome { SettingsHub, IdentPanel, ZoneEditor, Refused };

// Stored hashes of the two service codes; empty when a code is not configured.
struct ServiceCodeHashes {
    QString ident;
    QString zone;
};

// Six digits read as three two-digit parts against the switch's password (a part of -1 never
// matches); any other entry is tried against the identification code, then the zone code.
// Both codes are hashed for every entry and all comparisons run in constant time, so the time
// taken does not depend on the entry.
AccessOutcome checkAccess(const QString& entry, const std::array<int, 3>& switchPassword,
                          const ServiceCodeHashes& codes);

}  // namespace management
