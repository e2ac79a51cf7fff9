// Which console of a simulated room hears a frame, and commands addressed to one keyboard.
#include <gtest/gtest.h>

#include "room.h"
#include "script.h"
#include "switch_frames.h"

namespace {

using switchsim::audienceOf;
using switchsim::kEveryConsole;

// Tests how the simulated room decides who hears what, by direct calls with no process or
// terminal. The table passes built frames and the keyboard they arose from to audienceOf, and
// expects one keyboard number or kEveryConsole. The RoomCommands tests start from a typed line
// instead: parseCommand or scenarioSteps turns it into steps that carry a keyboard, or into an
// error text.
struct AudienceCase {
    const char* name;
    QByteArray frame;
    int origin;
    int audience;
};

// GoogleTest finds this by the argument's type and prints the case name instead of the struct's
// bytes.
void PrintTo(const AudienceCase& c, std::ostream* os) { *os << c.name; }

class FrameAudience : public ::testing::TestWithParam<AudienceCase> {};

TEST_P(FrameAudience, GoesToTheConsolesTheSwitchWouldSendItTo) {
    EXPECT_EQ(audienceOf(GetParam().frame, GetParam().origin), GetParam().audience);
}

// In the rows for an addressed keyboard the origin differs from the answer, so 5 with origin 1 can
// come from the frame alone. The last two rows expect the origin back.
INSTANTIATE_TEST_SUITE_P(
    Room, FrameAudience,
    ::testing::Values(
        AudienceCase{"PortStateToAll", switchsim::portStateFrame(123, 4), 2, kEveryConsole},
        AudienceCase{"HeartbeatToAll", switchsim::heartbeatFrame(), 3, kEveryConsole},
        AudienceCase{"ResetToAll", switchsim::resetNoticeFrame(), 3, kEveryConsole},
        AudienceCase{"CallStartToAll", switchsim::callStartFrame(3, 12), 2, kEveryConsole},
        AudienceCase{"NumberDisplayToItsKeyboard",
                     *switchsim::callNumberFrame(5, 3, QStringLiteral("8012")), 1, 5},
        AudienceCase{"NameDisplayToItsKeyboard",
                     *switchsim::callNameFrame(2, 3, QStringLiteral("张三")), 1, 2},
        AudienceCase{"StatusToItsKeyboard", switchsim::keyboardStatusFrame(7, 0x81, 0, 12), 1, 7},
        AudienceCase{"TestResultToWhoAsked", switchsim::testResultFrame(40, 129), 4, 4},
        AudienceCase{"SystemInfoToWhoAsked", switchsim::systemInfoFrame({}), 6, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RoomCommands, AddressedCommandPlaysToThatKeyboard) {
    // Keyboard 1 is the default for steps without an address, and 3 is the highest that can be
    // addressed.
    const switchsim::ScriptContext room{1, 3, 240};

    const auto status = switchsim::parseCommand(QStringLiteral("status@3"), room);
    ASSERT_TRUE(std::holds_alternative<switchsim::Steps>(status));
    const auto& statusSteps = std::get<switchsim::Steps>(status);
    ASSERT_EQ(statusSteps.size(), 1);
    EXPECT_EQ(statusSteps[0].keyboard, 3);
    // The origin passed is 1, so an audience of 3 shows that the address went into the built frame
    // as well as into the step.
    switchsim::SwitchModel model;
    EXPECT_EQ(audienceOf(statusSteps[0].build(model), 1), 3);

    const auto missed =
        switchsim::parseCommand(QStringLiteral("scenario missed-call@2 17 8017"), room);
    ASSERT_TRUE(std::holds_alternative<switchsim::Steps>(missed));
    for (const auto& step : std::get<switchsim::Steps>(missed)) EXPECT_EQ(step.keyboard, 2);

    const auto plain = switchsim::scenarioSteps(QStringLiteral("test-results"),
                                                {QStringLiteral("0"), QStringLiteral("1")}, room);
    ASSERT_TRUE(std::holds_alternative<switchsim::Steps>(plain));
    for (const auto& step : std::get<switchsim::Steps>(plain)) EXPECT_EQ(step.keyboard, 1);
}

TEST(RoomCommands, KeyboardOutsideTheRoomIsRefused) {
    const switchsim::ScriptContext room{1, 2, 240};
    // With two keyboards, 3 is too high and 0 too low; x is no number, and the last line has an
    // address but no command.
    for (const char* line : {"status@3", "scenario missed-call@0", "duty@x 5", "@2"}) {
        SCOPED_TRACE(line);
        const auto result = switchsim::parseCommand(QString::fromLatin1(line), room);
        ASSERT_TRUE(std::holds_alternative<QString>(result));
    }
    EXPECT_TRUE(std::holds_alternative<QString>(
        switchsim::scenarioSteps(QStringLiteral("missed-call@5"), {}, room)));
}

}  // namespace
