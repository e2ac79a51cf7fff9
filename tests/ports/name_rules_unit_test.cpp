// Which typed names the name editor accepts, and how long names are cut.
#include <gtest/gtest.h>

#include "ports/name_rules.h"

using namespace ports;

namespace {

TEST(CheckName, AcceptsWhatFitsTheRecordAndTheFrameOnceCutToFive) {
    struct Case {
        const char* name;
        NameCheck expected;
        const char* stored;  // what the file and the frame carry
    };
    const Case cases[] = {
        {"", NameCheck::Ok, ""},
        {"AB", NameCheck::Ok, "AB"},
        {"张1", NameCheck::Ok, "张1"},
        {"调度台一号", NameCheck::Ok, "调度台一号"},  // five double-byte characters: ten bytes
        {"A€B", NameCheck::Ok, "A€B"},  // one-byte 0x80 is stored, takes no frame cell
        {"调度台一号A", NameCheck::Ok, "调度台一号"},
        {"调度台一号二三", NameCheck::Ok, "调度台一号"},
        {"ABCDEFG", NameCheck::Ok, "ABCDE"},
        {"ABCDE\xF0\x9F\x98\x80", NameCheck::Ok, "ABCDE"},    // the uncodable sixth is cut away
        {"\xF0\x9F\x98\x80", NameCheck::NotInGbk, ""},        // an emoji has no GBK code
        {"ABCD\xF0\x9F\x98\x80XY", NameCheck::NotInGbk, ""},  // counted as one character
        {"丂", NameCheck::UnsendableCharacter, ""},           // GBK 81 40: trail byte below 0x80
        {"张丂", NameCheck::UnsendableCharacter, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const NameCheck check = checkName(name);
        EXPECT_EQ(check, c.expected);
        EXPECT_EQ(nameCheckMessage(check).isEmpty(), c.expected == NameCheck::Ok);
        if (check == NameCheck::Ok) {
            EXPECT_EQ(cutName(name), QString::fromUtf8(c.stored));
            EXPECT_EQ(isCut(name), cutName(name) != name);
        }
    }
}

}  // namespace
