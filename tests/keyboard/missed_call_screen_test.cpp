// The missed-call list fomf5 fed by real state frames through the frame link.
#include <gtest/gtest.h>

#include <QCursor>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "keyboard/keyboard_screens.h"
#include "support/console_fixture.h"

namespace keyboard {
namespace {

using shell::Screen;
using testing_support::hexBytes;

// Follows unanswered calls from raw serial frames to the text of the list's rows. The tests push
// frames into the console fixture, whose state and clock they share, and read the rows back
// through entry(). missCall() moves the clock on one minute after its call, so with the first call
// at 09:05, call n is listed at 09:05 plus n - 1 minutes. entry() looks up a screen that is
// already loaded and does not load it, so the list has to be shown before a row is read.
class MissedCallScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        f.state.callDisplayKeyboard = 1;
        registerScreens(f.screens, f.context);
    }

    // The switch shows caller number 8000 + n on port 3, then the port goes idle unanswered;
    // the main window brings the list forward after the addition.
    void missCall(int n) {
        const int caller = 8000 + n;
        QByteArray display = hexBytes("FA 81 00 00 03");
        for (QChar digit : QString::number(caller)) {
            const int d = digit.digitValue();
            // A zero digit travels as 10, so caller 8001 goes out as 08 0A 0A 01 before the
            // closing FF.
            display.append(char(d == 0 ? 10 : d));
        }
        display.append(char(0xFF));
        ASSERT_TRUE(f.receiveFrame(display));
        ASSERT_TRUE(f.receiveFrame(hexBytes("F9 00 00 03 00 FF")));
        // The clock moves after the idle frame and before the list is shown, so a row that took
        // its time from the showing would be one minute late.
        f.clock.advanceSeconds(60);
        f.screens.showScreen(Screen::MissedCalls);
    }
    QString entry(int i) {
        QWidget* list = f.screens.loadedScreen(Screen::MissedCalls);
        auto* label = list
                          ? list->findChild<QLabel*>(shell::arrayName(QStringLiteral("zhujiao"), i))
                          : nullptr;
        // An absent label also yields an empty string, so this check keeps a missing row from
        // passing as an empty one.
        EXPECT_NE(label, nullptr) << i;
        return label ? label->text() : QString();
    }

    testing_support::ConsoleFixture f;
};

TEST_F(MissedCallScreenTest, FirstMissedCallFillsTheTopLine) {
    missCall(1);
    QWidget* list = f.screens.loadedScreen(Screen::MissedCalls);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(entry(0), QStringLiteral(" 01/01 09:05   8001"));
    EXPECT_EQ(entry(1), QString());

    auto* label = list->findChild<QLabel*>(QStringLiteral("zhujiao_0"));
    EXPECT_EQ(label->accessibleName(), label->text());
    EXPECT_EQ(label->cursor().shape(), Qt::CrossCursor);
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(shell::backColour(list), QColor(0x808080));
}

TEST_F(MissedCallScreenTest, TwentyFifthCallScrollsTheOldestOut) {
    for (int n = 1; n <= 24; ++n) missCall(n);
    EXPECT_EQ(entry(0), QStringLiteral(" 01/01 09:05   8001"));
    EXPECT_EQ(entry(23), QStringLiteral(" 01/01 09:28   8024"));

    missCall(25);
    EXPECT_EQ(f.state.missedCount, 24);
    // Call 25 pushes every row up by one: row i now holds call i + 2, so row 0 is 8002 and row 22
    // is 8024.
    EXPECT_EQ(entry(0), QStringLiteral(" 01/01 09:06   8002"));
    EXPECT_EQ(entry(22), QStringLiteral(" 01/01 09:28   8024"));
    EXPECT_EQ(entry(23), QStringLiteral(" 01/01 09:29   8025"));

    missCall(26);
    EXPECT_EQ(entry(0), QStringLiteral(" 01/01 09:07   8003"));
    EXPECT_EQ(entry(23), QStringLiteral(" 01/01 09:30   8026"));
}

TEST_F(MissedCallScreenTest, AnsweredCallAddsNoEntry) {
    missCall(1);
    ASSERT_TRUE(f.receiveFrame(hexBytes("FA 81 00 00 04 08 0A 0A 02 FF")));
    // State 05 between the display and the idle frame is the one step missCall() lacks, and it
    // keeps the call off the list.
    ASSERT_TRUE(f.receiveFrame(hexBytes("F9 00 00 04 05 FF")));
    ASSERT_TRUE(f.receiveFrame(hexBytes("F9 00 00 04 00 FF")));
    f.screens.showScreen(Screen::MissedCalls);
    EXPECT_EQ(f.state.missedCount, 1);
    EXPECT_EQ(entry(1), QString());
}

TEST_F(MissedCallScreenTest, HideThenMissedCallButtonShowsTheSameEntries) {
    missCall(1);
    missCall(2);
    QWidget* list = f.screens.loadedScreen(Screen::MissedCalls);
    QTest::mouseClick(list->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(f.screens.events.last(), QStringLiteral("hide:fomf5"));

    QWidget* kb = f.screens.showScreen(Screen::Keyboard);
    QTest::mouseClick(kb->findChild<QPushButton*>(QStringLiteral("Command3")), Qt::LeftButton);
    // The same pointer comes back: hiding keeps the widget loaded, and Command3 shows it again.
    EXPECT_EQ(f.screens.loadedScreen(Screen::MissedCalls), list);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(entry(0), QStringLiteral(" 01/01 09:05   8001"));
    EXPECT_EQ(entry(1), QStringLiteral(" 01/01 09:06   8002"));
}

TEST_F(MissedCallScreenTest, ResetNoticeLeavesTheList) {
    missCall(1);
    ASSERT_TRUE(f.receiveFrame(hexBytes("F1 5A A5 55 AA FF")));
    f.screens.showScreen(Screen::MissedCalls);
    EXPECT_EQ(entry(0), QStringLiteral(" 01/01 09:05   8001"));
}

}  // namespace
}  // namespace keyboard
