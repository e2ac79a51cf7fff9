// Showing, reading and checking the dialling-prefix boxes without any widget.
#include <gtest/gtest.h>

#include <QStringList>

#include "management/prefix_fields.h"
#include "support/reported_info.h"

namespace management {
namespace {

using K = PrefixFieldKind;
using testing_support::reportedInfo;

// One text typed into a box of the given kind and the byte it must give. Accepted values are never
// negative, which leaves -1 free to mean refusal.
struct ParseCase {
    const char* name;
    K kind;
    const char* text;
    int expected;  // -1: refused
};
// gtest finds this by overload and prints the case name in failure messages instead of the raw
// bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParsePrefixField : public ::testing::TestWithParam<ParseCase> {};

// The kinds differ mainly in how they treat empty text, a space and "0", so the same text can be
// valid in one box and refused in another.
TEST_P(ParsePrefixField, AcceptsOnlyItsOwnTexts) {
    const ParseCase& c = GetParam();
    const auto byte = parsePrefixField(c.kind, QString::fromUtf8(c.text));
    if (c.expected < 0) {
        EXPECT_FALSE(byte.has_value());
    } else {
        // Stops here when there is no value, since reading an empty optional on the next line
        // would be undefined.
        ASSERT_TRUE(byte.has_value());
        EXPECT_EQ(*byte, c.expected);
    }
}

// A direction packs its digits into two half-bytes, with digit 0 stored as A so that an absent
// first digit can be 0. That keeps "5" (0x05) apart from "05" (0xA5), and "0" (0x0A) apart from
// "00" (0xAA). The optional digit and alarm kinds likewise turn "0" into 10, because their 0 means
// none, while the plain and zone kinds keep 0 as 0.
INSTANTIATE_TEST_SUITE_P(
    Boxes, ParsePrefixField,
    ::testing::Values(
        ParseCase{"OptionalDigitSeven", K::OptionalDigit, "7", 7},
        ParseCase{"OptionalDigitZeroIsTen", K::OptionalDigit, "0", 10},
        ParseCase{"OptionalDigitEmptyIsNone", K::OptionalDigit, "", 0},
        ParseCase{"OptionalDigitOneSpaceIsNone", K::OptionalDigit, " ", 0},
        ParseCase{"OptionalDigitTwoSpaces", K::OptionalDigit, "  ", -1},
        ParseCase{"OptionalDigitLetter", K::OptionalDigit, "a", -1},
        ParseCase{"OptionalDigitErrorMark", K::OptionalDigit, "错", -1},
        ParseCase{"DigitZeroIsTen", K::Digit, "0", 10}, ParseCase{"DigitNine", K::Digit, "9", 9},
        ParseCase{"DigitEmpty", K::Digit, "", -1}, ParseCase{"DigitSpace", K::Digit, " ", -1},
        ParseCase{"DigitHash", K::Digit, "#", -1}, ParseCase{"DigitFullWidth", K::Digit, "５", -1},
        ParseCase{"PlainDigitZeroIsZero", K::PlainDigit, "0", 0},
        ParseCase{"PlainDigitFour", K::PlainDigit, "4", 4},
        ParseCase{"PlainDigitEmpty", K::PlainDigit, "", -1},
        ParseCase{"PlainDigitTwoDigits", K::PlainDigit, "12", -1},
        ParseCase{"AlarmHashIsTwelve", K::AlarmCode, "#", 12},
        ParseCase{"AlarmZeroIsTen", K::AlarmCode, "0", 10},
        ParseCase{"AlarmEmptyIsNone", K::AlarmCode, "", 0},
        ParseCase{"AlarmSpace", K::AlarmCode, " ", -1},
        ParseCase{"AlarmStar", K::AlarmCode, "*", -1},
        ParseCase{"ZoneDialEmptyIsZero", K::ZoneDial, "", 0},
        ParseCase{"ZoneDialZeroIsZero", K::ZoneDial, "0", 0},
        ParseCase{"ZoneDialThree", K::ZoneDial, "3", 3},
        ParseCase{"ZoneDialSpace", K::ZoneDial, " ", -1},
        ParseCase{"DirectionFive", K::Direction, "5", 0x05},
        ParseCase{"DirectionZero", K::Direction, "0", 0x0A},
        ParseCase{"DirectionTwelve", K::Direction, "12", 0x12},
        ParseCase{"DirectionZeroFive", K::Direction, "05", 0xA5},
        ParseCase{"DirectionZeroZero", K::Direction, "00", 0xAA},
        ParseCase{"DirectionNineNine", K::Direction, "99", 0x99},
        ParseCase{"DirectionEmpty", K::Direction, "", -1},
        ParseCase{"DirectionThreeDigits", K::Direction, "123", -1},
        ParseCase{"DirectionDigitSpace", K::Direction, "1 ", -1},
        ParseCase{"DirectionErrorMark", K::Direction, "错误", -1}),
    [](const auto& info) { return std::string(info.param.name); });

struct ShowCase {
    const char* name;
    K kind;
    int value;
    const char* text;
};
void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.name; }

class PrefixFieldText : public ::testing::TestWithParam<ShowCase> {};

// The opposite way to ParsePrefixField, but not a strict inverse: a Digit of 0 shows as "0", which
// parses back as 10.
TEST_P(PrefixFieldText, ShowsTheValueAsTheBoxReadsIt) {
    const ShowCase& c = GetParam();
    EXPECT_EQ(prefixFieldText(c.kind, c.value), QString::fromUtf8(c.text));
}

// Values beyond a single digit are shown whole, not cut or hidden: a Digit of 12 gives "12" and a
// PlainDigit of 10 gives "10". Only the alarm kind turns 12 into "#".
INSTANTIATE_TEST_SUITE_P(
    Boxes, PrefixFieldText,
    ::testing::Values(ShowCase{"OptionalDigitNoneIsEmpty", K::OptionalDigit, 0, ""},
                      ShowCase{"OptionalDigitTenIsZero", K::OptionalDigit, 10, "0"},
                      ShowCase{"OptionalDigitSix", K::OptionalDigit, 6, "6"},
                      ShowCase{"DigitNoneIsZero", K::Digit, 0, "0"},
                      ShowCase{"DigitTenIsZero", K::Digit, 10, "0"},
                      ShowCase{"DigitTwelveStaysTwelve", K::Digit, 12, "12"},
                      ShowCase{"PlainDigitZero", K::PlainDigit, 0, "0"},
                      ShowCase{"PlainDigitTen", K::PlainDigit, 10, "10"},
                      ShowCase{"AlarmNoneIsEmpty", K::AlarmCode, 0, ""},
                      ShowCase{"AlarmTwelveIsHash", K::AlarmCode, 12, "#"},
                      ShowCase{"AlarmTenIsZero", K::AlarmCode, 10, "0"},
                      ShowCase{"ZoneDialZero", K::ZoneDial, 0, "0"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first argument is the high digit and 0 there means it is absent, so (0, 5) gives "5" and
// (10, 5) gives "05". With both absent the text is empty, which the parser refuses for a
// direction.
TEST(DirectionCodeText, ShowsHighThenLowDigit) {
    EXPECT_EQ(directionCodeText(0, 5), QStringLiteral("5"));
    EXPECT_EQ(directionCodeText(0, 10), QStringLiteral("0"));
    EXPECT_EQ(directionCodeText(10, 5), QStringLiteral("05"));
    EXPECT_EQ(directionCodeText(10, 10), QStringLiteral("00"));
    EXPECT_EQ(directionCodeText(1, 2), QStringLiteral("12"));
    EXPECT_EQ(directionCodeText(0, 0), QString());
}

// The marks are not digits, so a mark left in a box is refused when it is read again, as the two
// error mark cases above show.
TEST(PrefixErrorMark, DirectionBoxesSayErrorOthersSayWrong) {
    EXPECT_EQ(prefixErrorMark(K::Direction), QStringLiteral("错误"));
    for (K kind : {K::OptionalDigit, K::Digit, K::PlainDigit, K::AlarmCode, K::ZoneDial})
        EXPECT_EQ(prefixErrorMark(kind), QStringLiteral("错"));
}

// Index k must mean the same field in the texts, in kPrefixBoxes and in the byte array. Fields 0
// to 7 are the digit row, 8 to 15 the directions and 16 to 23 the H boxes.
TEST(PrefixTexts, ShowsEveryFieldInFrameOrder) {
    const PrefixTexts texts = prefixTexts(reportedInfo());
    const QStringList expected = {"6", "0",  "2", "0",  "9", "3",  "#", "1",   // digit row
                                  "1", "02", "3", "04", "5", "06", "7", "08",  // directions
                                  "0", "1",  "2", "3",  "4", "5",  "6", "7"};  // H1..H8
    for (int k = 0; k < kPrefixFieldCount; ++k) {
        SCOPED_TRACE(kPrefixBoxes[k].name);
        EXPECT_EQ(texts[k], expected[k]);
    }
}

// A default SystemInfo holds zeros here, and each kind shows them its own way: empty where 0 means
// none, "0" for a digit or zone box, and empty for a direction with neither digit.
TEST(PrefixTexts, UnreadSwitchShowsZerosAndEmptyDirections) {
    const PrefixTexts texts = prefixTexts({});
    EXPECT_EQ(texts[0], QString());            // Text3
    EXPECT_EQ(texts[3], QStringLiteral("0"));  // Text6
    EXPECT_EQ(texts[6], QString());            // Text19
    for (int k = 8; k < 16; ++k) EXPECT_EQ(texts[k], QString()) << kPrefixBoxes[k].name;
    for (int k = 16; k < 24; ++k) EXPECT_EQ(texts[k], QStringLiteral("0")) << kPrefixBoxes[k].name;
}

TEST(CheckPrefixTexts, ReportedValuesGoBackAsTheSameBytes) {
    // Every field that a round trip can carry comes back unchanged (0 in Text6 is the one value
    // that the box turns into the digit 0).
    switchlink::SystemInfo info = reportedInfo();
    const PrefixCheck check = checkPrefixTexts(prefixTexts(info));
    // The bytes are compared only after the check has accepted all the texts.
    ASSERT_TRUE(check.ok());
    // Three fields show the conversions: "0" in Text4 returns as 10, "#" in Text19 as 12, and "02"
    // in Text8 as 0xA2.
    const std::array<int, 24> expected = {6,    10,   2,    10,   9,    3,    12,   1,
                                          0x01, 0xA2, 0x03, 0xA4, 0x05, 0xA6, 0x07, 0xA8,
                                          0,    1,    2,    3,    4,    5,    6,    7};
    for (int k = 0; k < kPrefixFieldCount; ++k) EXPECT_EQ(check.bytes[k], expected[k]) << k;
}

// Starts from texts that all pass, so the four changed below are the only reason for a mark. They
// cover all three rows of boxes.
TEST(CheckPrefixTexts, MarksEveryWrongBoxNotOnlyTheFirst) {
    PrefixTexts texts = prefixTexts(reportedInfo());
    texts[8] = QString();               // Text7: empty direction
    texts[15] = QStringLiteral("123");  // Text14
    texts[2] = QStringLiteral("x");     // Text5
    // "10" is two characters and a zone box takes one digit at most.
    texts[23] = QStringLiteral("10");   // Text28
    const PrefixCheck check = checkPrefixTexts(texts);
    EXPECT_FALSE(check.ok());
    // Compares the whole pattern, so a good box marked by mistake fails just like a wrong box that
    // was missed.
    for (int k = 0; k < kPrefixFieldCount; ++k)
        EXPECT_EQ(check.wrong[k], k == 8 || k == 15 || k == 2 || k == 23) << kPrefixBoxes[k].name;
}

// Checking order differs from frame order: it starts with the directions (frame index 8), then the
// digit row (index 0), then the H boxes (index 16).
TEST(PrefixBoxes, CheckOrderVisitsEveryBoxOnceDirectionsFirst) {
    // Counting the visits catches both a repeated and a skipped index, since 24 entries that hit
    // 24 fields once each must be a permutation.
    std::array<int, kPrefixFieldCount> seen{};
    for (int k : kPrefixCheckOrder) ++seen[k];
    for (int k = 0; k < kPrefixFieldCount; ++k) EXPECT_EQ(seen[k], 1);
    EXPECT_STREQ(kPrefixBoxes[kPrefixCheckOrder[0]].name, "Text7");
    EXPECT_STREQ(kPrefixBoxes[kPrefixCheckOrder[8]].name, "Text3");
    EXPECT_STREQ(kPrefixBoxes[kPrefixCheckOrder[16]].name, "Text21");
}

}  // namespace
}  // namespace management
