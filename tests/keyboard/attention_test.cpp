// Alarms that the ring switch cannot silence, and calls waiting too long that blink.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include "keyboard/key_outlines.h"
#include "keyboard/keyboard_screen.h"
#include "keyboard/keyboard_screens.h"
#include "shell/call_recorder.h"
#include "shell/supervision.h"
#include "support/console_fixture.h"

namespace keyboard {
namespace {

using shell::Screen;

// Drives the alarm sound and the blinking of overdue calls without real waiting. A test writes a
// call into the shared switch state, then calls supervision.tick() for sound and warning text and
// kb->displayTick() for line colours and key outlines, passing the time itself. The sound fake
// lists what was played, and the keyboard screen is found through its registered widgets. Both
// ticks work on the same state, so after a change to it each has to run before its results are
// checked.
class AttentionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        registerScreens(f.screens, f.context, {nullptr, &waiting});
        kb = qobject_cast<KeyboardScreen*>(f.screens.showScreen(Screen::Keyboard));
        ASSERT_NE(kb, nullptr);
        // Without this the screen's own timer could tick with another time between the steps of a
        // test.
        kb->findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
    }
    // A call waiting in the ring of the call display, as its frame leaves it.
    void queueCall(int port, int portState) {
        const int w = f.state.callDisplayIndex[0];
        f.state.callDisplayPort[w] = port;
        f.state.callDisplayText[w] = QStringLiteral("call %1").arg(port);
        f.state.callDisplayIndex[0] = w + 1;
        f.state.portState[port] = portState;
    }
    void switchRingOff() {
        // The button toggles, so this helper needs the ring to be on beforehand. The ASSERT leaves
        // only the helper, not the calling test.
        QTest::mouseClick(kb->findChild<QPushButton*>(QStringLiteral("Command5")), Qt::LeftButton);
        ASSERT_EQ(f.state.ringSwitchText, switchlink::kRingOffText);
    }
    QColor lineBack(int i) {
        return shell::backColour(
            kb->findChild<QLabel*>(shell::arrayName(QStringLiteral("Label9"), i)));
    }

    testing_support::ConsoleFixture f;
    // The screen gets a pointer to this watch, so the test can ask it directly whether a call is
    // overdue after 20 seconds.
    WaitingCallWatch waiting{20};
    shell::CallRecorder recorder{f.state, f.callRecords};
    shell::Supervision supervision{f.state, f.sound, recorder};
    KeyboardScreen* kb = nullptr;
};

TEST_F(AttentionTest, AlarmSoundsWithTheRingOffAndAnOrdinaryRingDoesNot) {
    switchRingOff();
    f.sound.calls.clear();
    // Port state 4 stands for an ordinary ring and 8, further down, for an alarm; only the second
    // may sound while the switch is off.
    queueCall(10, 4);
    supervision.tick(f.clock.now());
    EXPECT_TRUE(f.sound.calls.isEmpty());

    queueCall(11, 8);
    supervision.tick(f.clock.now());
    EXPECT_EQ(f.sound.calls, QStringList{QStringLiteral("loop:alm.wav")});
    EXPECT_EQ(supervision.model().warningText, QStringLiteral("报警"));
}

TEST_F(AttentionTest, RingSwitchLeavesASoundingAlarmOn) {
    queueCall(11, 8);
    supervision.tick(f.clock.now());
    ASSERT_EQ(f.sound.calls, QStringList{QStringLiteral("loop:alm.wav")});
    switchRingOff();
    // The list is not cleared before the switch, so an unchanged single entry proves that no stop
    // was added.
    EXPECT_EQ(f.sound.calls, QStringList{QStringLiteral("loop:alm.wav")});

    // With only an ordinary ring the switch still stops the sound at once.
    QTest::mouseClick(kb->findChild<QPushButton*>(QStringLiteral("Command5")), Qt::LeftButton);
    f.state.portState[11] = 0;
    queueCall(12, 4);
    supervision.tick(f.clock.now());
    supervision.tick(f.clock.now());
    f.sound.calls.clear();
    switchRingOff();
    EXPECT_EQ(f.sound.calls, QStringList{QStringLiteral("stop:STOP.WAV")});
}

TEST_F(AttentionTest, CallWaitingLongerThanTheThresholdBlinksItsLineAndKeyUntilAnswered) {
    const QDateTime start(QDate(2024, 1, 1), QTime(9, 5, 0));
    queueCall(5, 4);
    supervision.tick(start);
    kb->displayTick(start);
    EXPECT_EQ(lineBack(0), QColor(0xFFFFFF));
    EXPECT_TRUE(kb->outlines()->outlines().isEmpty());

    // 19 seconds is still under the threshold of 20, 21 is over it.
    kb->displayTick(start.addSecs(19));
    EXPECT_EQ(lineBack(0), QColor(0xFFFFFF));

    kb->displayTick(start.addSecs(21));  // the lit half of the blink
    EXPECT_EQ(lineBack(0), QColor(0xFFFF00));
    ASSERT_EQ(kb->outlines()->outlines().size(), 1);
    EXPECT_EQ(kb->outlines()->outlines()[0].kind, OutlineKind::Waiting);
    EXPECT_EQ(kb->outlines()->outlines()[0].key,
              kb->findChild<QPushButton*>(QStringLiteral("Command1_5"))->geometry());

    kb->displayTick(start.addMSecs(21500));  // the dark half
    EXPECT_EQ(lineBack(0), QColor(0xFFFFFF));
    EXPECT_TRUE(kb->outlines()->outlines().isEmpty());

    f.state.portState[5] = 5;  // answered: the line goes
    supervision.tick(start.addSecs(22));
    kb->displayTick(start.addSecs(22));
    EXPECT_EQ(lineBack(0), QColor(0xFFFFFF));
    EXPECT_TRUE(kb->outlines()->outlines().isEmpty());
    EXPECT_FALSE(waiting.anyOverdue());
}

TEST_F(AttentionTest, WaitSecondsComeFromConsoleIni) {
    EXPECT_EQ(f.install.attentionWaitSeconds(), 20);
    const struct {
        const char* value;
        int seconds;
    } cases[] = {{"5", 5}, {" 45 ", 45}, {"abc", 20}, {"0", 20}, {"-3", 20}, {"99999", 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        {
            // The block ends before the value is read because QSettings writes its changes to the
            // file when destroyed.
            QSettings ini(f.install.path(), QSettings::IniFormat);
            ini.setValue(QStringLiteral("attention/waitSeconds"), QString::fromLatin1(c.value));
        }
        EXPECT_EQ(f.install.attentionWaitSeconds(), c.seconds);
    }
}

}  // namespace
}  // namespace keyboard
