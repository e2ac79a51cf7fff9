// Which typed names the name editor accepts.
#include <gtest/gtest.h>

#include "ports/name_rules.h"

using namespace ports;

namespace {

TEST(CheckName, AcceptsWhatFitsTheRecordAndTheFrame) {
    struct Case {
        const char* name;
        NameCheck expected;
    };
    const Case cases[] = {
        {"", NameCheck::Ok},
        {"AB", NameCheck::Ok},
        {"张1", NameCheck::Ok},
        {"调度台一号", NameCheck::Ok},  // five double-byte characters: ten bytes
        {"A€B", NameCheck::Ok},         // one-byte 0x80 is stored, takes no frame cell
        {"调度台一号A", NameCheck::TooLong},
        {"ABCDEFG", NameCheck::TooLong},
        {"\xF0\x9F\x98\x80", NameCheck::NotInGbk},  // an emoji has no GBK code
        {"丂", NameCheck::UnsendableCharacter},     // GBK 81 40: trail byte below 0x80
        {"张丂", NameCheck::UnsendableCharacter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NameCheck check = checkName(QString::fromUtf8(c.name));
        EXPECT_EQ(check, c.expected);
        EXPECT_EQ(nameCheckMessage(check).isEmpty(), c.expected == NameCheck::Ok);
    }
}

}  // namespace
