// The keyboard against the switch simulator over a pseudo-terminal: numbering by a read, a key
// press answered with a state frame, and an unanswered call that lands in the missed-call list.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "keyboard/keyboard_screen.h"
#include "keyboard/keyboard_screens.h"
#include "pty_console.h"
#include "shell/supervision.h"
#include "support/switch_sim_process.h"

namespace keyboard {
namespace {

using keyboard_testing::PtyConsole;

// Runs the keyboard against a simulator process at the other end of a pseudo-terminal, so a click
// travels out as a frame and the answer comes back through the console's link into its state.
// pumpUntil() waits for that state to change, and displayTick(), called by the tests, then brings
// it to the widgets. Checking a key before both steps would see the old display. Each test starts
// its own simulator.
class KeyboardWithSimulator : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(sim.start(
            {QStringLiteral("--fast"), QStringLiteral("--heartbeat-ms"), QStringLiteral("0")}))
            << sim.failure();
        // Built only now because the device path is known once the simulator has started.
        console = std::make_unique<PtyConsole>(sim.consoleSide());
        ASSERT_TRUE(console->opened);
        kb = keyboard_testing::showStillKeyboard(*console);
        ASSERT_NE(kb, nullptr);
    }
    // A failed ASSERT leaves this helper, not the test that called it.
    void click(const QString& name) {
        auto* button = kb->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QString keyText(int k) {
        return kb->findChild<QPushButton*>(shell::arrayName(QStringLiteral("Command1"), k))->text();
    }
    QColor keyColour(int k) {
        return shell::backColour(
            kb->findChild<QPushButton*>(shell::arrayName(QStringLiteral("Command1"), k)));
    }
    // Returns once the state holds the done text. The keys are renumbered by the next
    // displayTick(), so callers that look at captions must run one first.
    void readSwitch() {
        click(QStringLiteral("Command4"));
        ASSERT_EQ(sim.waitForLine(QStringLiteral("rx ")), QStringLiteral("rx FC 5A A5 55 AA FF"));
        ASSERT_TRUE(console->pumpUntil(
            [&] { return console->state.readProgressText == switchlink::kReadDoneText; }, 15000));
    }

    testing_support::SwitchSimProcess sim;
    // Declared after sim and so destroyed before it: the console lets go of the line while the
    // simulator still exists.
    std::unique_ptr<PtyConsole> console;
    KeyboardScreen* kb = nullptr;
};

TEST_F(KeyboardWithSimulator, ReadingTheSwitchNumbersTheKeys) {
    readSwitch();
    kb->displayTick();

    EXPECT_EQ(kb->findChild<QLabel*>(QStringLiteral("Label8"))->text(), switchlink::kReadDoneText);
    EXPECT_TRUE(kb->model().refreshDone());
    EXPECT_EQ(keyText(0), QStringLiteral("\n8000"));
    EXPECT_EQ(keyText(79), QStringLiteral("\n8079"));

    // Page 5 holds ports 320..399: the loop trunks first, then the E&M circuits.
    click(QStringLiteral("Command6_4"));
    // Page index 4 starts at port 320, so key 31 is port 351, the last loop trunk, and key 32 is
    // port 352, the first E&M circuit. The click alone renews the captions.
    EXPECT_EQ(keyText(0), QStringLiteral("\nT-01"));
    EXPECT_EQ(keyText(31), QStringLiteral("\nT-32"));
    EXPECT_EQ(keyText(32), QStringLiteral("\nEM-01"));
}

TEST_F(KeyboardWithSimulator, KeyPressIsAnsweredWithAStateTheKeyShows) {
    click(QStringLiteral("Command6_1"));
    click(QStringLiteral("Command1_5"));  // port 85
    ASSERT_EQ(sim.waitForLine(QStringLiteral("rx ")), QStringLiteral("rx F1 01 00 08 05 00 FF"));

    // The answer is cut by a link tick; at most two display ticks later the key shows it.
    ASSERT_TRUE(console->pumpUntil([&] { return console->state.portState[85] == 5; }));
    // The limit of two ticks keeps a key that never changes colour from hanging the test; the
    // check after the loop then reports it.
    int ticks = 0;
    while (keyColour(5) != QColor(0x80FF80) && ticks < 2) {
        kb->displayTick();
        ++ticks;
    }
    EXPECT_EQ(keyColour(5), QColor(0x80FF80));
    EXPECT_EQ(keyText(5), QStringLiteral("\n通话中"));

    // The second press puts the port back to idle.
    click(QStringLiteral("Command1_5"));
    ASSERT_TRUE(console->pumpUntil([&] { return console->state.portState[85] == 0; }));
    kb->displayTick();
    EXPECT_EQ(keyColour(5), QColor(0x9FADBD));
    EXPECT_EQ(keyText(5), QStringLiteral("\n"));  // no name, no number before a read
}

TEST_F(KeyboardWithSimulator, UnansweredCallShowsOnTheCallDisplayThenInTheMissedList) {
    readSwitch();
    // The test owns the recorder and supervision and ticks them by hand, in the order supervision
    // first, display second, because the display only mirrors the call lines that supervision has
    // written.
    shell::CallRecorder recorder(console->state, console->callRecords);
    shell::Supervision supervision(console->state, console->sound, recorder);

    ASSERT_TRUE(sim.command("status"));
    // The caller's number is given before the port changes state, so it is there when the call is
    // noticed. It differs from port 7's own 8007, which shows whose number is displayed.
    ASSERT_TRUE(sim.command("call-number 7 8123"));
    ASSERT_TRUE(sim.command("state 7 4"));
    ASSERT_TRUE(console->pumpUntil([&] { return console->state.portState[7] == 4; }));
    supervision.tick(console->clock.now());
    kb->displayTick();

    auto* line = kb->findChild<QLabel*>(QStringLiteral("Label9_0"));
    EXPECT_EQ(line->text(), QStringLiteral("8123"));
    EXPECT_EQ(shell::foreColour(line), QColor(0x0000FF));

    // Going back to idle without an answer is what makes the call a missed one.
    ASSERT_TRUE(sim.command("state 7 0"));
    ASSERT_TRUE(console->pumpUntil([&] { return console->effects.missedCallsShown == 1; }));
    console->screens.showScreen(shell::Screen::MissedCalls);  // what the main window does
    supervision.tick(console->clock.now());
    kb->displayTick();

    // The line empties only after supervision has seen the idle port and the display has ticked
    // again.
    EXPECT_EQ(line->text(), QString());
    QWidget* list = console->screens.loadedScreen(shell::Screen::MissedCalls);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->findChild<QLabel*>(QStringLiteral("zhujiao_0"))->text(),
              QStringLiteral(" 01/01 09:05   8123"));
}

}  // namespace
}  // namespace keyboard
