// What the simulated switch does with a key press on a port, by the port's state.
#include <gtest/gtest.h>

#include "link/frames.h"
#include "switch_frames.h"
#include "switch_model.h"

namespace {

struct KeyPressCase {
    const char* name;
    std::uint8_t before;
    std::uint8_t after;
};

void PrintTo(const KeyPressCase& c, std::ostream* os) { *os << c.name; }

class SimKeyPress : public ::testing::TestWithParam<KeyPressCase> {};

TEST_P(SimKeyPress, MovesThePortAsTheSwitchDoesAndReportsIt) {
    // Given port 20 in the case's state
    switchsim::SwitchModel model;
    model.setPortState(20, GetParam().before);
    // When keyboard 1 presses its key
    const switchsim::Answer answer = model.handle(switchlink::keyPressFrame(1, 20));
    // Then the port is in the new state and the console hears it
    EXPECT_EQ(model.portState(20), GetParam().after);
    ASSERT_EQ(answer.frames.size(), 1);
    EXPECT_EQ(answer.frames[0], switchsim::portStateFrame(20, GetParam().after));
}

INSTANTIATE_TEST_SUITE_P(
    Sim, SimKeyPress,
    ::testing::Values(
        KeyPressCase{"IdlePortIsCalled", switchsim::kIdle, switchsim::kInCall},
        KeyPressCase{"RingingPortIsAnswered", switchsim::kRinging, switchsim::kInCall},
        KeyPressCase{"RingingAlarmIsAnswered", switchsim::kAlarmRinging, switchsim::kInCall},
        KeyPressCase{"CallIsEnded", switchsim::kInCall, switchsim::kIdle}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
