#include "access_check.h"

#include "link/switch_password.h"
#include "service_codes.h"

namespace management {

namespace {

constexpr int kPasswordDigits = 6;

bool isSixDigits(const QString& text) {
    if (text.size() != kPasswordDigits) return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

}  // namespace

AccessOutcome checkAccess(const QString& entry, const std::array<int, 3>& switchPassword,
                          const ServiceCodeHashes& codes) {
    const bool password = switchlink::switchPasswordMatches(entry, switchPassword);
    const bool ident = serviceCodeMatches(entry, codes.ident);
    const bool zone = serviceCodeMatches(entry, codes.zone);
    if (isSixDigits(entry)) return password ? AccessOutcome::SettingsHub : AccessOutcome::Refused;
    if (ident) return AccessOutcome::IdentPanel;
    if (zone) return AccessOutcome::ZoneEditor;
    return AccessOutcome::Refused;
}

}  // namespace management
