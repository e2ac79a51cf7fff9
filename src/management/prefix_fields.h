// The 24 dialling-prefix boxes: how each shows its numbering byte, which texts it accepts and what
// they send.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "link/switch_state.h"

namespace management {

// How a box shows and reads its byte (digit code: 1..9 as such, 10 for the digit 0, 0 for none).
enum class PrefixFieldKind {
    OptionalDigit,  // 0 shows empty, 10 "0"; a digit (0 as 10), empty or one space for none
    Digit,          // 10 shows "0", other values as numbers; a digit (0 as 10)
    PlainDigit,     // the number; a digit as itself (0 is 0)
    AlarmCode,      // as OptionalDigit, and "#" for 12; only an empty text means none
    ZoneDial,       // the number; a digit as itself, or empty for 0
    Direction,      // one or two digits (0 as 10), the first in the high four bits
};

constexpr int kPrefixFieldCount = 24;

struct PrefixBox {
    const char* name;  // objectName of the box
    PrefixFieldKind kind;
    int maxLength;  // characters the user may type; 0 for no limit
};

// The boxes in frame order: byte k of the prefix frame's 24 fields comes from box k.
extern const std::array<PrefixBox, kPrefixFieldCount> kPrefixBoxes;
// Box indexes in the order they are checked (directions first), so marks appear top to bottom.
extern const std::array<int, kPrefixFieldCount> kPrefixCheckOrder;

using PrefixTexts = std::array<QString, kPrefixFieldCount>;
using PrefixBytes = std::array<std::uint8_t, kPrefixFieldCount>;

// Text of a single-byte field.
QString prefixFieldText(PrefixFieldKind kind, int value);
// Text of a direction code: high digit then low digit, each 0 as nothing and 10 as "0".
QString directionCodeText(int high, int low);
// The byte an accepted text sends; nullopt when the box does not accept the text.
std::optional<std::uint8_t> parsePrefixField(PrefixFieldKind kind, const QString& text);
// "错误" for direction boxes, "错" for the others.
QString prefixErrorMark(PrefixFieldKind kind);

// What the boxes show for the switch's numbering parameters, in frame order.
PrefixTexts prefixTexts(const switchlink::SystemInfo& info);

struct PrefixCheck {
    PrefixBytes bytes{};
    std::array<bool, kPrefixFieldCount> wrong{};
    bool ok() const;
};
// Checks every box (not stopping at the first wrong one) and collects the bytes to send.
PrefixCheck checkPrefixTexts(const PrefixTexts& texts);

}  // namespace management
