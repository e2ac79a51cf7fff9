// The switch password check.
#include <gtest/gtest.h>

#include "link/switch_password.h"
#include "link/switch_state.h"

namespace {

// Tests switchPasswordMatches, which compares a typed entry with three numbers. Each row of the
// table holds an entry, the parts and the expected answer, and one parameterised test runs them
// all. A match needs exactly six plain digits whose pairs, read as numbers, equal the parts in
// order.
struct PasswordCase {
    const char* name;
    QString entry;
    // Numbers, not text: the pair 01 is the part 1, so missing zeros can be noticed in the entry
    // alone.
    std::array<int, 3> parts;
    bool matches;
};

// Shown in test output instead of the raw bytes of the case.
void PrintTo(const PasswordCase& c, std::ostream* os) { *os << c.name; }

class SwitchPassword : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(SwitchPassword, MatchesOnlySixDigitsWhosePairsAreTheParts) {
    EXPECT_EQ(switchlink::switchPasswordMatches(GetParam().entry, GetParam().parts),
              GetParam().matches);
}

// The letter, sign, point, space and full-width entries are six characters long, so a length check
// does not refuse them. 12356 is 1, 23 and 56 joined without padding. A default SystemInfo must
// not match 000000, so its parts cannot be the three zeros that AllZero accepts.
INSTANTIATE_TEST_SUITE_P(
    Entries, SwitchPassword,
    ::testing::Values(PasswordCase{"Right", "123456", {12, 34, 56}, true},
                      PasswordCase{"LeadingZeros", "010203", {1, 2, 3}, true},
                      PasswordCase{"AllZero", "000000", {0, 0, 0}, true},
                      PasswordCase{"PartBelowTenWithoutZero", "12356", {1, 23, 56}, false},
                      PasswordCase{"FiveDigits", "12345", {12, 34, 5}, false},
                      PasswordCase{"SevenDigits", "1234567", {12, 34, 56}, false},
                      PasswordCase{"Empty", "", {0, 0, 0}, false},
                      PasswordCase{"WrongLastPair", "123457", {12, 34, 56}, false},
                      PasswordCase{"WrongFirstPair", "223456", {12, 34, 56}, false},
                      PasswordCase{"Letter", "12a456", {12, 0, 56}, false},
                      PasswordCase{"Sign", "-23456", {23, 34, 56}, false},
                      PasswordCase{"Point", "12.456", {12, 4, 56}, false},
                      PasswordCase{"Space", " 23456", {23, 34, 56}, false},
                      PasswordCase{"FullWidthDigits", "１２３４５６", {12, 34, 56}, false},
                      PasswordCase{"UnreadablePart", "120056", {12, -1, 56}, false},
                      PasswordCase{"NinetyNine", "999999", {99, 99, 99}, true},
                      PasswordCase{"BeforeTheSwitchReportedIt", "000000",
                                   switchlink::SystemInfo{}.switchPassword, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
