/*
 * Checks switch passwords, one test for the six-digit form alone and one comparing the digit pairs
 * with the stored parts.
 */
#include "switch_password.h"

namespace switchlink {

namespace {
constexpr int kDigits = 6;
}

bool isSixDigits(const QString& text) {
    if (text.size() != kDigits) return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

bool switchPasswordMatches(const QString& entry, const std::array<int, 3>& parts) {
    unsigned mismatch = entry.size() == kDigits ? 0U : 1U;
    for (int pair = 0; pair < 3; ++pair) {
        int number = 0;
        for (int k = 0; k < 2; ++k) {
            const int at = pair * 2 + k;
            const char16_t c = at < entry.size() ? entry.at(at).unicode() : u'x';
            const bool digit = c >= u'0' && c <= u'9';
            mismatch |= digit ? 0U : 1U;
            number = number * 10 + (digit ? c - u'0' : 0);
        }
        // Parts {12, 5, 0} need the entry 120500. A part of -1 differs from every pair, 0 to 99,
        // so its bits stay set in mismatch.
        mismatch |= static_cast<unsigned>(number ^ parts[pair]);
    }
    return mismatch == 0;
}

}  // namespace switchlink
