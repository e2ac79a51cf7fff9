/*
 * Works out from a frame's first bytes which keyboard is to hear it, and cuts the "@N" address off
 * a typed word.
 */
#include "room.h"

#include "link/protocol.h"

namespace switchsim {

namespace {

constexpr std::uint8_t kKeyboardMask = 0x7F;  // the call display's top bit marks a number text

}  // namespace

int audienceOf(const QByteArray& frame, int origin) {
    if (frame.isEmpty()) return origin;
    const auto kind = static_cast<std::uint8_t>(frame[0]);
    switch (kind) {
        case switchlink::in::kPortState:
        case switchlink::in::kHeartbeat:
        case switchlink::in::kReset:
        case switchlink::in::kCallStart:
            return kEveryConsole;
        case switchlink::in::kCallDisplay:
        case switchlink::in::kKeyboardStatus:
            if (frame.size() < 2) return origin;
            // 0x82 and 0x02 both give keyboard 2, so number and name displays take the same route.
            return static_cast<std::uint8_t>(frame[1]) & kKeyboardMask;
        default:
            return origin;
    }
}

std::optional<Addressed> splitKeyboard(const QString& word, int consoles) {
    const qsizetype at = word.indexOf(u'@');
    if (at < 0) return Addressed{word, 0};
    bool ok = false;
    const int keyboard = word.mid(at + 1).toInt(&ok);
    // The at == 0 test refuses "@2", an address with no word before it.
    if (!ok || keyboard < 1 || keyboard > consoles || at == 0) return std::nullopt;
    return Addressed{word.left(at), keyboard};
}

}  // namespace switchsim
