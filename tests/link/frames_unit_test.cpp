// Outgoing frames: the checksum envelope and every builder, checked against worked byte examples.
#include <gtest/gtest.h>

#include "link/frames.h"
#include "support/console_fixture.h"

using testing_support::hexBytes;
using testing_support::hexText;

namespace {

// Compares the frames that the switchlink builders return with byte strings written out in hex, so
// a wrong digit, order or checksum shows as a text difference. One parameterized test walks a
// table of finished frames. The plain tests cover what such a table cannot show well: refused
// input, a sweep over checksum values, and text that is cut into cells or pieces.
struct FrameCase {
    const char* name;
    QByteArray frame;
    const char* expected;
};

// GoogleTest prints a failing parameter through this operator; without it the report would show
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const FrameCase& c) { return os << c.name; }

// The two zero bytes reserve the places of the checksum and the end byte, because sealFrame fills
// a frame in place and does not lengthen it.
QByteArray sealed(const char* unsealedHex) {
    QByteArray frame = hexBytes(unsealedHex);
    frame.append(2, '\0');
    switchlink::sealFrame(frame);
    return frame;
}

class OutgoingFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(OutgoingFrame, MatchesWorkedExample) {
    EXPECT_EQ(hexText(GetParam().frame), QString::fromLatin1(GetParam().expected));
}

const QDateTime kMay17 = QDateTime(QDate(2023, 5, 17), QTime(14, 8));

// The checksum is 255 minus the low byte of the sum before it. Port 123 sums to F8, which gives
// 07. Port 479 sums to 106, so the checksum would be F9; values from F0 up are escaped by adding
// 80 to the keyboard byte and taking 80 off the checksum, hence 81 and 79. Ports travel as three
// separate digits, clock fields as BCD in the order minute, hour, day, month, year.
INSTANTIATE_TEST_SUITE_P(
    Examples, OutgoingFrame,
    ::testing::Values(
        FrameCase{"KeyPort123", switchlink::keyPressFrame(1, 123), "F1 01 01 02 03 07 FF"},
        FrameCase{"KeyPort007", switchlink::keyPressFrame(1, 7), "F1 01 00 00 07 06 FF"},
        FrameCase{"KeyPort0", switchlink::keyPressFrame(1, 0), "F1 01 00 00 00 0D FF"},
        FrameCase{"KeyPort479Escaped", switchlink::keyPressFrame(1, 479), "F1 81 04 07 09 79 FF"},
        FrameCase{"FunctionKey0", switchlink::functionKeyFrame(1, 0), "F1 01 04 06 00 03 FF"},
        FrameCase{"FunctionKey3", switchlink::functionKeyFrame(1, 3), "F1 01 04 06 03 00 FF"},
        FrameCase{"FunctionKey5Escaped", switchlink::functionKeyFrame(1, 5),
                  "F1 81 04 06 05 7E FF"},
        FrameCase{"FunctionKey7Escaped", switchlink::functionKeyFrame(1, 7),
                  "F1 81 04 06 07 7C FF"},
        FrameCase{"ReadRequest", switchlink::readRequestFrame(), "FC 5A A5 55 AA FF"},
        FrameCase{"SumTenEscapes", sealed("F0 01 00 00 19"), "F0 81 00 00 19 75 FF"},
        FrameCase{"SumFifteenEscapesTo112", sealed("F0 01 00 00 1E"), "F0 81 00 00 1E 70 FF"},
        FrameCase{"SumSixteenIsNotEscaped", sealed("F0 01 00 00 1F"), "F0 01 00 00 1F EF FF"},
        FrameCase{"CategoryCell5", switchlink::categoryFrame(1, 5, 0x23),
                  "F3 01 00 00 05 23 E3 FF"},
        FrameCase{"CategoryPort447", switchlink::categoryFrame(1, 447, 0x34),
                  "F3 01 04 04 07 34 C8 FF"},
        FrameCase{"ZonePort10Escaped", switchlink::zoneFrame(1, 10, 3), "FD 81 00 01 00 03 7D FF"},
        FrameCase{"ZonePort447", switchlink::zoneFrame(1, 447, 8), "FD 01 04 04 07 08 EA FF"},
        FrameCase{"ClockMay2023", *switchlink::clockFrame(1, kMay17), "F4 01 08 14 17 05 23 AF FF"},
        FrameCase{"Clock2010Escaped",
                  *switchlink::clockFrame(1, QDateTime(QDate(2010, 1, 1), QTime(0, 0))),
                  "F4 81 00 00 01 01 10 78 FF"},
        FrameCase{"NameAB", switchlink::nameFrame(1, 0, QStringLiteral("AB")),
                  "F6 01 00 00 00 23 41 23 42 00 00 00 00 00 00 3F FF"},
        FrameCase{"NameZhang1", switchlink::nameFrame(1, 12, QStringLiteral("张1")),
                  "F6 01 00 01 02 55 45 23 31 00 00 00 00 00 00 17 FF"}),
    [](const auto& info) { return std::string(info.param.name); });

// Moving 0x80 from the checksum to the keyboard byte leaves the total unchanged, so one sum rule
// covers both forms. The sum before sealing is F2 plus the last digit byte, so values 14 to 29
// take the escaped path.
TEST(SealFrame, SealedBytesAddUpTo255WhetherOrNotEscaped) {
    for (int last = 0; last < 240; ++last) {
        // A fresh frame each round starts with keyboard byte 01; reusing the old one would carry
        // over the 81 left by an escaped round.
        QByteArray frame = switchlink::keyPressFrame(1, 0);
        frame[4] = static_cast<char>(last);
        switchlink::sealFrame(frame);
        unsigned sum = 0;
        for (int i = 0; i < frame.size() - 1; ++i) sum += static_cast<std::uint8_t>(frame[i]);
        SCOPED_TRACE(last);
        EXPECT_EQ(sum % 256, 255u);
        EXPECT_LT(static_cast<std::uint8_t>(frame[5]), 0xF0);
        EXPECT_EQ(static_cast<std::uint8_t>(frame[6]), 0xFF);
    }
}

// The digits are packed two to a byte, so six digits fill three bytes. The last two refused
// strings are six characters long, which shows that a length check alone is not enough.
TEST(PasswordFrame, PacksSixDigitsAndRefusesAnythingElse) {
    const auto frame = switchlink::passwordFrame(1, QStringLiteral("123456"));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), 7);
    EXPECT_EQ(hexText(frame->left(5)), QStringLiteral("F5 01 12 34 56"));
    for (const char* bad : {"12345", "1234567", "12a456", "", "12 456", "+12345"})
        EXPECT_FALSE(switchlink::passwordFrame(1, QString::fromLatin1(bad))) << bad;
}

// The frame has room for two year digits only, so 2100 would look the same as 2000.
TEST(ClockFrame, YearsOutside2000To2099CannotTravel) {
    EXPECT_FALSE(switchlink::clockFrame(1, QDateTime(QDate(1999, 12, 31), QTime(23, 59))));
    EXPECT_FALSE(switchlink::clockFrame(1, QDateTime(QDate(2100, 1, 1), QTime(0, 0))));
    EXPECT_TRUE(switchlink::clockFrame(1, QDateTime(QDate(2099, 12, 31), QTime(23, 59))));
}

// The 24 fields start at byte 2, so field 8 lands on byte 10; with the checksum and the end byte
// the frame is 28 bytes long.
TEST(PrefixFrame, CarriesTheFieldsBetweenKeyboardAndChecksum) {
    std::array<std::uint8_t, 24> fields{};
    fields[8] = 0x0A;  // direction "0"
    fields[9] = 0xAA;  // direction "00"
    const QByteArray frame = switchlink::prefixFrame(1, fields);
    ASSERT_EQ(frame.size(), 28);
    EXPECT_EQ(static_cast<std::uint8_t>(frame[10]), 0x0A);
    EXPECT_EQ(static_cast<std::uint8_t>(frame[11]), 0xAA);
    EXPECT_EQ(static_cast<std::uint8_t>(frame[27]), 0xFF);
}

// The second head byte counts all bytes after the head, including the closing FF FF: "AB" is two
// cells of two bytes plus two, which gives 06.
TEST(IdentText, IsSentAsTwoBytePiecesWithHeadAndEnd) {
    const auto join = [](const QVector<QByteArray>& pieces) {
        QStringList parts;
        for (const auto& p : pieces) parts << hexText(p);
        return parts.join(QStringLiteral(" | "));
    };
    EXPECT_EQ(join(switchlink::identTextPieces(QStringLiteral("AB"))),
              QStringLiteral("F8 06 | 23 41 | 23 42 | FF FF"));
    EXPECT_EQ(join(switchlink::identTextPieces(QStringLiteral("中"))),
              QStringLiteral("F8 04 | 56 50 | FF FF"));
    EXPECT_EQ(join(switchlink::identTextPieces(QString())), QStringLiteral("F8 02 | FF FF"));
    // Thirty characters take 60 bytes, plus 2 for the end piece.
    EXPECT_EQ(switchlink::identTextPieces(QString(30, QLatin1Char('x'))).front()[1], char(62));
}

// A cell holds the two GBK bytes with their top bits cleared, as in D5 C5 becoming 55 45. A
// character whose second byte is already below 0x80 would not survive that, so it is reported
// instead of sent.
TEST(TextCells, ReportsWhatTheTwoByteCodingCannotCarry) {
    EXPECT_EQ(switchlink::textCells(QStringLiteral("张1")).error,
              switchlink::TextCodingError::None);
    EXPECT_EQ(switchlink::textCells(QStringLiteral("丂")).error,
              switchlink::TextCodingError::TrailByteBelow0x80);
    EXPECT_EQ(switchlink::textCells(QStringLiteral("😀")).error,
              switchlink::TextCodingError::NotInGbk);
    // The single byte 0x80 (the euro sign) is carried by no cell at all.
    const auto euro = switchlink::textCells(QStringLiteral("A€B"));
    EXPECT_EQ(euro.error, switchlink::TextCodingError::None);
    EXPECT_EQ(euro.cells.size(), 2);
}

// Bytes 5 to 14 are the five name cells. A skipped character takes no cell, so the following ones
// move forward and the zero padding stays at the end.
TEST(NameFrame, SkippedCharactersLeaveTheirCellsEmptyAtTheEnd) {
    const QByteArray frame = switchlink::nameFrame(1, 0, QStringLiteral("€AB"));
    EXPECT_EQ(hexText(frame.mid(5, 10)), QStringLiteral("23 41 23 42 00 00 00 00 00 00"));
}

}  // namespace
