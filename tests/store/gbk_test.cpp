// Text fields in GBK: encoding, padding, and never cutting a double-byte character.
#include <gtest/gtest.h>

#include "store/gbk.h"

namespace {

// Checks that text becomes GBK bytes of a fixed width, padded with spaces, and that the related
// helpers count whole characters. In the case of width 9, four characters fill 8 bytes; the fifth
// would need bytes 9 and 10, so it is dropped and a space fills the last byte.
struct FieldCase {
    const char* name;
    const char* text;
    int width;
    const char* hex;
};

std::ostream& operator<<(std::ostream& os, const FieldCase& c) { return os << c.name; }

class FixedField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FixedField, EncodesAndPads) {
    const auto& c = GetParam();
    EXPECT_EQ(store::fixedField(QString::fromUtf8(c.text), c.width).toHex(' ').toUpper(),
              QByteArray(c.hex));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FixedField,
    ::testing::Values(
        FieldCase{"AsciiPadded", "A1", 10, "41 31 20 20 20 20 20 20 20 20"},
        FieldCase{"OutsideLine", "外线", 8, "CD E2 CF DF 20 20 20 20"},
        FieldCase{"FiveChineseFillTen", "张王李赵刘", 10, "D5 C5 CD F5 C0 EE D5 D4 C1 F5"},
        FieldCase{"NeverCutsACharacter", "张王李赵刘", 9, "D5 C5 CD F5 C0 EE D5 D4 20"},
        FieldCase{"Empty", "", 4, "20 20 20 20"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Gbk, RoundTripsAndReportsWhatItCannotCode) {
    const QString name = QStringLiteral("张1");
    EXPECT_EQ(store::decodeGbk(*store::encodeGbk(name)), name);
    // GBK has no code for the emoji, so encoding returns no value instead of a substitute.
    EXPECT_FALSE(store::encodeGbk(QStringLiteral("😀")));
    // The emoji is two UTF-16 units in a QString but must count as one character, giving 3 and not
    // 4.
    EXPECT_EQ(store::splitCharacters(QStringLiteral("a😀b")).size(), 3);
    EXPECT_EQ(store::firstCharacters(QStringLiteral("一二三四五六七"), 5),
              QStringLiteral("一二三四五"));
}

TEST(Gbk, DecodingCarriesNoStateBetweenRecords) {
    // A record that ends in half a character must not change how the next one reads.
    EXPECT_TRUE(store::decodeGbk(QByteArray("AB\xD5", 3)).startsWith(QStringLiteral("AB")));
    EXPECT_EQ(store::decodeGbk(*store::encodeGbk(QStringLiteral("张"))), QStringLiteral("张"));
}

}  // namespace
