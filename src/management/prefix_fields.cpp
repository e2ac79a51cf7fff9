/*
 * Converts the switch's numbering bytes to box texts and back. prefixTexts turns a SystemInfo into
 * 24 texts; checkPrefixTexts turns 24 texts into bytes and flags the refused ones. The index in
 * kPrefixBoxes ties a box's kind, text and frame byte together, so reordering that table changes
 * what is sent. Nothing here keeps state between calls.
 */
#include "prefix_fields.h"

#include <algorithm>

namespace management {

namespace {

using K = PrefixFieldKind;

constexpr int kDigitZeroCode = 10;
constexpr int kHashCode = 12;

// ASCII digits only; QChar::isDigit would also take full-width and other Unicode digits.
bool isDigitChar(QChar c) { return c >= u'0' && c <= u'9'; }

// A typed digit in the switch's digit code.
std::uint8_t digitCode(QChar c) {
    const int d = c.digitValue();
    return static_cast<std::uint8_t>(d == 0 ? kDigitZeroCode : d);
}

QString digitText(int code) {
    if (code == 0) return {};
    if (code == kDigitZeroCode) return QStringLiteral("0");
    return QString::number(code);
}

std::optional<std::uint8_t> parseDirection(const QString& text) {
    // A lone digit lands in the low four bits, so "5" gives 5. Two digits fill both halves: "12"
    // gives 1 * 16 + 2 = 18, "10" gives 1 * 16 + 10 = 26, and "00" gives 170, the largest.
    if (text.size() == 1 && isDigitChar(text[0])) return digitCode(text[0]);
    if (text.size() == 2 && isDigitChar(text[0]) && isDigitChar(text[1]))
        return static_cast<std::uint8_t>(digitCode(text[0]) * 16 + digitCode(text[1]));
    return std::nullopt;
}

}  // namespace

// Entries 0 to 7 are the single-value boxes, 8 to 15 the directions, 16 to 23 the H values;
// prefixTexts relies on these ranges.
const std::array<PrefixBox, kPrefixFieldCount> kPrefixBoxes = {{
    {"Text3", K::OptionalDigit, 1}, {"Text4", K::OptionalDigit, 1}, {"Text5", K::Digit, 1},
    {"Text6", K::Digit, 1},         {"Text17", K::Digit, 1},        {"Text18", K::PlainDigit, 1},
    {"Text19", K::AlarmCode, 1},    {"Text20", K::ZoneDial, 1},     {"Text7", K::Direction, 2},
    {"Text8", K::Direction, 2},     {"Text9", K::Direction, 2},     {"Text10", K::Direction, 2},
    {"Text11", K::Direction, 2},    {"Text12", K::Direction, 2},    {"Text13", K::Direction, 2},
    {"Text14", K::Direction, 2},    {"Text21", K::PlainDigit, 0},   {"Text22", K::PlainDigit, 0},
    {"Text23", K::PlainDigit, 0},   {"Text24", K::PlainDigit, 0},   {"Text25", K::PlainDigit, 0},
    {"Text26", K::PlainDigit, 0},   {"Text27", K::PlainDigit, 0},   {"Text28", K::PlainDigit, 0},
}};

const std::array<int, kPrefixFieldCount> kPrefixCheckOrder = {
    8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23};

QString prefixFieldText(PrefixFieldKind kind, int value) {
    switch (kind) {
        case K::OptionalDigit:
            return digitText(value);
        case K::Digit:
            return value == kDigitZeroCode ? QStringLiteral("0") : QString::number(value);
        case K::AlarmCode:
            return value == kHashCode ? QStringLiteral("#") : digitText(value);
        case K::PlainDigit:
        case K::ZoneDial:
            return QString::number(value);
        case K::Direction:
            // Undoes parseDirection: 18 splits into 1 and 2 and shows "12"; 5 has a high half of
            // 0, which adds nothing, so it shows "5".
            return directionCodeText(value / 16, value % 16);
    }
    return {};
}

QString directionCodeText(int high, int low) { return digitText(high) + digitText(low); }

std::optional<std::uint8_t> parsePrefixField(PrefixFieldKind kind, const QString& text) {
    const bool oneDigit = text.size() == 1 && isDigitChar(text[0]);
    // Kinds that break out of the switch end in the digit code, where "0" becomes 10; PlainDigit
    // and ZoneDial return inside it, so their "0" stays 0.
    switch (kind) {
        case K::OptionalDigit:
            if (text.isEmpty() || text == QStringLiteral(" ")) return 0;
            break;
        case K::AlarmCode:
            if (text.isEmpty()) return 0;
            if (text == QStringLiteral("#")) return kHashCode;
            break;
        case K::ZoneDial:
            if (text.isEmpty()) return 0;
            [[fallthrough]];
        case K::PlainDigit:
            if (oneDigit) return static_cast<std::uint8_t>(text[0].digitValue());
            return std::nullopt;
        case K::Digit:
            break;
        case K::Direction:
            return parseDirection(text);
    }
    if (oneDigit) return digitCode(text[0]);
    return std::nullopt;
}

QString prefixErrorMark(PrefixFieldKind kind) {
    return kind == K::Direction ? QStringLiteral("错误") : QStringLiteral("错");
}

PrefixTexts prefixTexts(const switchlink::SystemInfo& info) {
    PrefixTexts texts;
    const std::array<int, 8> singles = {
        info.tenThousandsDigit, info.thousandsDigit, info.hundredsDigit, info.groupCallCode,
        info.trunkQueryCode,    info.keyboardCount,  info.alarmCallCode, info.zoneDialCode};
    for (int i = 0; i < 8; ++i) texts[i] = prefixFieldText(kPrefixBoxes[i].kind, singles[i]);
    // The SystemInfo arrays are read from index 1: k = 1 fills texts[8] and texts[16], k = 8 fills
    // texts[15] and texts[23].
    for (int k = 1; k <= 8; ++k) {
        texts[7 + k] = directionCodeText(info.directionCodeHigh[k], info.directionCodeLow[k]);
        texts[15 + k] = prefixFieldText(K::PlainDigit, info.hValue[k]);
    }
    return texts;
}

bool PrefixCheck::ok() const {
    return std::none_of(wrong.begin(), wrong.end(), [](bool w) { return w; });
}

PrefixCheck checkPrefixTexts(const PrefixTexts& texts) {
    PrefixCheck check;
    for (int i : kPrefixCheckOrder) {
        const auto byte = parsePrefixField(kPrefixBoxes[i].kind, texts[i]);
        check.wrong[i] = !byte.has_value();
        // A refused text leaves 0 here, which some kinds also accept as a real value, so look at
        // ok() before using bytes.
        check.bytes[i] = byte.value_or(0);
    }
    return check;
}

}  // namespace management
