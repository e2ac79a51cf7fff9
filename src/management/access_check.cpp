/*
 * Makes all three comparisons before it looks at any result, then picks the door from the
 * booleans.
 */
#include "access_check.h"

#include "link/switch_password.h"
#include "service_codes.h"

namespace management {

AccessOutcome checkAccess(const QString& entry, const std::array<int, 3>& switchPassword,
                          const ServiceCodeHashes& codes) {
    const bool password = switchlink::switchPasswordMatches(entry, switchPassword);
    const bool ident = serviceCodeMatches(entry, codes.ident);
    const bool zone = serviceCodeMatches(entry, codes.zone);
    // Six digits count only as the switch password, so a service code of that length would be
    // refused here.
    if (switchlink::isSixDigits(entry))
        return password ? AccessOutcome::SettingsHub : AccessOutcome::Refused;
    if (ident) return AccessOutcome::IdentPanel;
    if (zone) return AccessOutcome::ZoneEditor;
    return AccessOutcome::Refused;
}

}  // namespace management
