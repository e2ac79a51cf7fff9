// Missed calls kept in the data directory: back after a restart with their count, called back from
// the list with the key frame, marked handled.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "keyboard/keyboard_screen.h"
#include "keyboard/keyboard_screens.h"
#include "keyboard/missed_call_screen.h"
#include "link/frames.h"
#include "missed_calls/missed_call_book.h"
#include "support/console_fixture.h"
#include "support/recording_events.h"

namespace keyboard {
namespace {

using shell::Screen;
using testing_support::hexBytes;

// Follows a missed call from its frames into the book, onto the list and the keyboard's count
// button, and back out as a key frame. The fixture's onMissedCall effect adds the call to the
// book, and the list and keyboard screens are registered with a pointer to that same book. start()
// must therefore run before a frame arrives, and restart() must drop the old screens before the
// book is replaced. The console state and the clock live on through a restart, while the book is
// read again from the data directory.
class MissedCallWorkflowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        f.state.callDisplayKeyboard = 1;
        for (int port = 0; port < 480; ++port)
            f.state.portNumberText[port] = QString::number(8000 + port);
        // The lambda reaches the book through this at the time of the call, so after restart() it
        // adds to the new book without being set again. The entry gets the clock's time at the
        // idle frame.
        f.effects.onMissedCall = [this](int port, const QString& text, bool alarm) {
            book->add(port, text, f.clock.now(), alarm);
        };
        start();
    }

    // A console start: a fresh book read from the data directory, the screens registered anew.
    void start() {
        book = std::make_unique<missed_calls::MissedCallBook>(f.dir.path());
        book->load(f.clock.now());
        // The screens get a plain pointer while the fixture keeps ownership, so the book must not
        // be replaced while they are alive.
        registerScreens(f.screens, context, {book.get(), nullptr});
    }
    void restart() {
        f.screens.unloadScreens({Screen::Keyboard, Screen::MissedCalls});
        // Carries out pending deleteLater() calls at once, without a running event loop, so that
        // no old screen outlives the book that start() is about to replace.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        start();
    }

    // Port `port` shows caller 8000 + n on the call display, then goes idle unanswered.
    void missCall(int port, int n) {
        QByteArray display = hexBytes("FA 81");
        // The port travels as three plain digits, 130 as 01 03 00. Unlike in the caller's number
        // below, a zero here stays 0 and does not become 10.
        display.append(char(port / 100)).append(char(port / 10 % 10)).append(char(port % 10));
        for (QChar digit : QString::number(8000 + n)) {
            const int d = digit.digitValue();
            display.append(char(d == 0 ? 10 : d));
        }
        display.append(char(0xFF));
        ASSERT_TRUE(f.receiveFrame(display));
        QByteArray idle = hexBytes("F9");
        idle.append(char(port / 100)).append(char(port / 10 % 10)).append(char(port % 10));
        idle.append(char(0)).append(char(0xFF));
        ASSERT_TRUE(f.receiveFrame(idle));
        f.clock.advanceSeconds(60);
    }

    KeyboardScreen* keyboard() {
        auto* kb = qobject_cast<KeyboardScreen*>(f.screens.showScreen(Screen::Keyboard));
        // With the timer stopped the keyboard refreshes when a test calls displayTick(), so the
        // checks do not depend on real time.
        if (kb) kb->findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
        return kb;
    }
    MissedCallScreen* list() {
        return qobject_cast<MissedCallScreen*>(f.screens.showScreen(Screen::MissedCalls));
    }
    QLabel* row(MissedCallScreen* screen, int i) {
        return screen->findChild<QLabel*>(shell::arrayName(QStringLiteral("zhujiao"), i));
    }
    QPushButton* missedButton(QWidget* kb) {
        return kb->findChild<QPushButton*>(QStringLiteral("Command3"));
    }

    testing_support::ConsoleFixture f;
    testing_support::RecordingEvents events;
    // The fixture's context, journaling into events.
    shell::ConsoleContext context{{f.state, f.link, f.portOpener, f.names, f.settings,
                                   f.callRecords, f.install, f.sound, f.clock, f.display, events},
                                  f.screens,
                                  f.dir.path()};
    std::unique_ptr<missed_calls::MissedCallBook> book;
};

TEST_F(MissedCallWorkflowTest, ThreeMissedCallsAndTheirCountAreBackAfterARestart) {
    missCall(3, 1);
    missCall(12, 2);
    missCall(130, 3);
    KeyboardScreen* kb = keyboard();
    kb->displayTick();
    EXPECT_EQ(missedButton(kb)->text(), QStringLiteral("未接记录(3)"));
    EXPECT_EQ(shell::backColour(missedButton(kb)), QColor(0xFFFF00));

    restart();
    kb = keyboard();
    // No displayTick() comes before this check: the count read from disk has to be on the button
    // as soon as the keyboard is shown.
    EXPECT_EQ(missedButton(kb)->text(), QStringLiteral("未接记录(3)"));
    EXPECT_EQ(missedButton(kb)->accessibleName(), QStringLiteral("未接记录(3)"));
    MissedCallScreen* screen = list();
    EXPECT_EQ(row(screen, 0)->text(), QStringLiteral(" 01/01 09:05   8001"));
    EXPECT_EQ(row(screen, 1)->text(), QStringLiteral(" 01/01 09:06   8002"));
    EXPECT_EQ(row(screen, 2)->text(), QStringLiteral(" 01/01 09:07   8003"));
    EXPECT_EQ(row(screen, 3)->text(), QString());
}

TEST_F(MissedCallWorkflowTest, EnterOnAnEntryCallsBackAndMarksItHandled) {
    missCall(3, 1);
    missCall(12, 2);
    missCall(130, 3);
    KeyboardScreen* kb = keyboard();
    MissedCallScreen* screen = list();
    QTest::keyClick(screen, Qt::Key_Up);  // the newest
    QTest::keyClick(screen, Qt::Key_Up);
    EXPECT_EQ(screen->selectedEntry(), 1);
    f.clock.advanceSeconds(300);
    QTest::keyClick(screen, Qt::Key_Return);

    // The call goes back to port 12, where it was missed, and not to the caller number 8002 in the
    // row's text.
    EXPECT_EQ(f.port.written(), switchlink::keyPressFrame(1, 12));
    // The three calls leave the clock at 09:08, and 300 seconds more make the 09:13 of the return
    // mark.
    EXPECT_EQ(row(screen, 1)->text(), QStringLiteral(" 01/01 09:06   8002  已回09:13"));
    // Still selected: light text on a grey ground of its own, not grey on the selection's blue.
    EXPECT_EQ(shell::backColour(row(screen, 1)), QColor(0x50, 0x50, 0x50));
    EXPECT_EQ(shell::foreColour(row(screen, 1)),
              QApplication::palette().color(QPalette::HighlightedText));
    // Moves the selection to entry 2, so that row 1 shows the plain grey of a handled entry.
    QTest::keyClick(screen, Qt::Key_Down);
    EXPECT_EQ(shell::foreColour(row(screen, 1)), QColor(0x80, 0x80, 0x80));
    kb->displayTick();
    EXPECT_EQ(missedButton(kb)->text(), QStringLiteral("未接记录(2)"));

    // written() holds everything sent since the last clear; without this the first call-back's
    // frame would still be in front of the second.
    f.port.clearWrites();
    QTest::mouseDClick(row(screen, 0), Qt::LeftButton);
    EXPECT_EQ(f.port.written(), switchlink::keyPressFrame(1, 3));
    kb->displayTick();
    EXPECT_EQ(missedButton(kb)->text(), QStringLiteral("未接记录(1)"));

    // Two of the three entries are handled by now, and the marks must come back from disk along
    // with the entries, which leaves a count of 1.
    restart();
    kb = keyboard();
    EXPECT_EQ(missedButton(kb)->text(), QStringLiteral("未接记录(1)"));
}

// An alarm nobody answered is listed, marked and red, and kept as an alarm across a restart; the
// call-back is journaled.
TEST_F(MissedCallWorkflowTest, TheOpenListShowsAReturnMadeOnAnotherConsoleAtOnce) {
    missCall(3, 1);
    missCall(12, 2);
    keyboard();
    MissedCallScreen* screen = list();
    ASSERT_TRUE(screen->isVisible());
    // The report below gives a miss time two seconds later than this one and still has to find
    // exactly one entry.
    const QDateTime missed = book->entries()[1].missedAt;
    // The room's word arrives while the list is open: no key, no tick, no reopening.
    ASSERT_EQ(book->markReturnedElsewhere(12, missed.addSecs(2), missed.addSecs(30),
                                          QStringLiteral("2号台"), 10),
              1);
    EXPECT_EQ(row(screen, 1)->text(), QStringLiteral(" 01/01 09:06   8002  已由2号台回呼%1")
                                          .arg(missed.addSecs(30).toString(QStringLiteral("hh:mm"))));
    EXPECT_EQ(shell::foreColour(row(screen, 1)), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(row(screen, 0)->text(), QStringLiteral(" 01/01 09:05   8001"));

    // A list gone with its screen no longer listens.
    f.screens.unloadScreens({Screen::Keyboard, Screen::MissedCalls});
    // The list must really be destroyed before the book changes again; otherwise the next call
    // would still reach a living widget and prove nothing about a list that has gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(book->markReturnedElsewhere(3, book->entries()[0].missedAt, missed.addSecs(40),
                                          QStringLiteral("3号台"), 10),
              1);
}

TEST_F(MissedCallWorkflowTest, UnansweredAlarmIsListedAsAnAlarmAndItsCallBackJournaled) {
    ASSERT_TRUE(f.receiveFrame(hexBytes("FA 81 00 00 07 08 01 FF")));  // the caller first
    ASSERT_TRUE(f.receiveFrame(hexBytes("F9 00 00 07 08 FF")));        // then the alarm state
    ASSERT_TRUE(f.receiveFrame(hexBytes("F9 00 00 07 00 FF")));
    ASSERT_EQ(book->entries().size(), 1);
    EXPECT_TRUE(book->entries()[0].alarm);
    // Restarting before the list is first shown means that the alarm mark and the red text can
    // come from the saved entry alone.
    restart();
    MissedCallScreen* screen = list();
    EXPECT_EQ(row(screen, 0)->text(), QStringLiteral("报警 01/01 09:05   81"));
    EXPECT_EQ(shell::foreColour(row(screen, 0)), QColor(0xC0, 0x00, 0x00));

    QTest::keyClick(screen, Qt::Key_Up);
    QTest::keyClick(screen, Qt::Key_Return);
    ASSERT_EQ(events.events.size(), 1);
    EXPECT_EQ(events.events[0].kind, journal::EventKind::CallBack);
    EXPECT_EQ(events.events[0].port, 7);
    // This is the number text SetUp() gave port 7, not the caller 81 that the display frame
    // carried.
    EXPECT_EQ(events.events[0].number, QStringLiteral("8007"));
    EXPECT_TRUE(events.events[0].detail.contains(QStringLiteral("09:05")));
}

TEST_F(MissedCallWorkflowTest, LinkDownCallsNothingBackAndLeavesTheEntryOpen) {
    missCall(3, 1);
    // A heartbeat age of 7 counts as a broken link, with the port itself not closed by the test.
    f.state.heartbeatAge = 7;
    MissedCallScreen* screen = list();
    QTest::keyClick(screen, Qt::Key_Up);
    QTest::keyClick(screen, Qt::Key_Return);
    EXPECT_TRUE(f.port.writes.isEmpty());
    // The entry may be marked handled only when a frame goes out, so a refused call-back leaves it
    // in the count.
    EXPECT_EQ(book->unhandledCount(), 1);
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("MissedCallNote"))->text(),
              QStringLiteral("通信中断，未回呼"));
}

TEST_F(MissedCallWorkflowTest, OlderEntriesAreAScrollAway) {
    for (int n = 0; n < 30; ++n) missCall(n, n);
    MissedCallScreen* screen = list();
    auto* more = screen->findChild<QLabel*>(QStringLiteral("MoreEntries"));
    // The list has 24 rows and opens on the newest entries: 30 - 24 = 6, so entries 6 to 29 are
    // shown and six older ones lie above.
    EXPECT_EQ(screen->firstShown(), 6);
    EXPECT_EQ(row(screen, 23)->text(), book->entries()[29].text);
    EXPECT_EQ(more->text(), QStringLiteral("↑更早6条"));

    QTest::keyClick(screen, Qt::Key_End);
    QTest::keyClick(screen, Qt::Key_PageUp);
    // End selects entry 29 and PageUp goes back a full 24 rows, to entry 5. The view scrolls just
    // far enough to put that entry on top, which leaves five entries above and 30 - 5 - 24 = 1
    // below.
    EXPECT_EQ(screen->selectedEntry(), 5);
    EXPECT_EQ(row(screen, 0)->text(), book->entries()[5].text);
    EXPECT_EQ(more->text(), QStringLiteral("↑更早5条 ↓更新1条"));
    QTest::keyClick(screen, Qt::Key_Home);
    EXPECT_EQ(row(screen, 0)->text(), book->entries()[0].text);

    // A new call while scrolled back keeps the view; the hide button still hides.
    missCall(40, 40);
    // The book now holds 31 entries, but the view must stay on entry 0 and not jump to the new
    // call.
    screen->refresh();
    EXPECT_EQ(row(screen, 0)->text(), book->entries()[0].text);
    QTest::keyClick(screen, Qt::Key_Escape);
    EXPECT_EQ(f.screens.events.last(), QStringLiteral("hide:fomf5"));
}

}  // namespace
}  // namespace keyboard
