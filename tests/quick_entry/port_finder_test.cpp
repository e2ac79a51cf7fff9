// Reading typed numbers as the keys show them, and finding ports by number or name.
#include <gtest/gtest.h>

#include "quick_entry/port_finder.h"
#include "quick_entry/quick_entry_model.h"

namespace quick_entry {
namespace {

struct ParseCase {
    const char* typed;
    const char* prefix;
    qint64 value;  // -1: not a number
};

// Shown in test output instead of the raw bytes of the case.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << '"' << c.typed << "\" with prefix \"" << c.prefix << '"';
}

class ParseNumber : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseNumber, ReadsPrefixAndValue) {
    const NumberToken token = parseNumber(QString::fromUtf8(GetParam().typed));
    EXPECT_EQ(token.value, GetParam().value);
    // A prefix means something only beside a number, so it is not compared for refused input.
    if (token.valid()) {
        EXPECT_EQ(token.prefix, QString::fromUtf8(GetParam().prefix));
    }
}

// Prefixes come back in upper case, while the dash and leading zeros drop out: T-03 gives T and 3.
// Full-width digits count as digits. A dash without letters before it, text after the digits and a
// ten-digit number are all refused.
INSTANTIATE_TEST_SUITE_P(Cases, ParseNumber,
                         ::testing::Values(ParseCase{"8012", "", 8012}, ParseCase{"T-03", "T", 3},
                                           ParseCase{"t3", "T", 3}, ParseCase{"EM01", "EM", 1},
                                           ParseCase{" em-1 ", "EM", 1},
                                           ParseCase{"８０１２", "", 8012}, ParseCase{"-3", "", -1},
                                           ParseCase{"T-", "", -1}, ParseCase{"3号炉", "", -1},
                                           ParseCase{"调度", "", -1},
                                           ParseCase{"1234567890", "", -1}, ParseCase{"", "", -1}));

TEST(PortDirectory, DigitsOfANameAreFoundWhenNoKeyShowsThatNumber) {
    switchlink::SwitchState state;
    for (int port = 0; port < kSearchablePorts; ++port)
        state.portNumberText[port] = QString::number(8000 + port);
    PortDirectory directory(state);
    directory.setName(77, QStringLiteral("3号炉"));
    directory.setName(78, QStringLiteral("ab"));

    // Numbers match as a whole: 8003 contains a 3 but is not 3, so the search goes on to the
    // names.
    FindResult found = directory.find(QStringLiteral("3"));
    EXPECT_EQ(found.kind, FindKind::Name);
    EXPECT_EQ(found.ports, QVector<int>{77});

    found = directory.find(QStringLiteral("AB"));  // case does not matter
    EXPECT_EQ(found.ports, QVector<int>{78});

    found = directory.find(QStringLiteral("8077"));
    EXPECT_EQ(found.kind, FindKind::Number);
    EXPECT_EQ(found.ports, QVector<int>{77});
    EXPECT_EQ(directory.describe(77), QStringLiteral("3号炉 8077"));
}

TEST(QuickEntryModel, SteppingWrapsAroundAndSelectsOnTheShownPageFirst) {
    switchlink::SwitchState state;
    PortDirectory directory(state);
    for (int port : {5, 200, 300}) directory.setName(port, QStringLiteral("泵房"));
    QuickEntryModel model(directory);

    // Pages count from 0 here. The three matches lie on pages 0, 2 and 3, and the one on the given
    // page is selected ahead of port 5, which has the lower number.
    model.setText(QStringLiteral("泵"), 2);
    EXPECT_EQ(model.selectedPort(), 200);  // page 3 shows port 200
    EXPECT_EQ(model.pageCounts(), (std::array<int, kPageCount>{1, 0, 1, 1, 0, 0}));
    // With three matches and no step taken, Enter does not choose. It also leaves the selection
    // alone, so the steps go from 200 to 300 and round to 5.
    EXPECT_EQ(model.enter(true).outcome, EnterOutcome::Ambiguous);
    model.step(1);
    model.step(1);
    EXPECT_EQ(model.selectedPort(), 5);
    model.step(-1);
    EXPECT_EQ(model.selectedPort(), 300);
    // Stepping counts as choosing, so the same Enter now presses port 300 although three ports
    // still match.
    const EnterDecision decision = model.enter(true);
    EXPECT_EQ(decision.outcome, EnterOutcome::Press);
    EXPECT_EQ(decision.port, 300);
}

}  // namespace
}  // namespace quick_entry
