#include "access_check.h"

#include <openssl/crypto.h>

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

bool switchPasswordMatches(const QString& entry, const std::array<int, 3>& password) {
    if (!isSixDigits(entry)) return false;
    std::array<int, 3> typed{};
    for (int k = 0; k < 3; ++k) typed[k] = entry.mid(2 * k, 2).toInt();
    return CRYPTO_memcmp(typed.data(), password.data(), sizeof typed) == 0;
}

}  // namespace

AccessOutcome checkAccess(const QString& entry, const std::array<int, 3>& switchPassword,
                          const ServiceCodeHashes& codes) {
    const bool password = switchPasswordMatches(entry, switchPassword);
    const bool ident = serviceCodeMatches(entry, codes.ident);
    const bool zone = serviceCodeMatches(entry, codes.zone);
    if (isSixDigits(entry)) return password ? AccessOutcome::SettingsHub : AccessOutcome::Refused;
    if (ident) return AccessOutcome::IdentPanel;
    if (zone) return AccessOutcome::ZoneEditor;
    return AccessOutcome::Refused;
}

}  // namespace management
