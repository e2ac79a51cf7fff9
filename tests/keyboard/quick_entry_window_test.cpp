// The quick entry in the real main window: where it sits, and who has the focus while the
// dispatcher works without a mouse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QTest>

#include "keyboard/keyboard_screen.h"
#include "keyboard/keyboard_screens.h"
#include "keyboard/missed_call_screen.h"
#include "link/frames.h"
#include "missed_calls/missed_call_book.h"
#include "shell/shell_window_fixture.h"
#include "shell/status_strip.h"

namespace keyboard {
namespace {

using shell::Screen;

class QuickEntryWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        w.effects.setMissedCallRecorder([this](int port, const QString& text, bool alarm) {
            book.add(port, text, w.clock.now(), alarm);
        });
        w.effects.setMissedCallPresenter([this] { presentMissedCalls(w.window); });
        book.load(w.clock.now());
        registerScreens(w.window, context, {&book, nullptr});
        w.window.start(QSize(1024, 768));
        w.window.show();
        w.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
        QCoreApplication::processEvents();
        kb = qobject_cast<KeyboardScreen*>(w.window.loadedScreen(Screen::Keyboard));
        ASSERT_NE(kb, nullptr);
        entry = kb->quickEntry()->entry();
    }

    shell_testing::ShellWindow w;
    shell::ConsoleContext context{{w.state, w.link, w.portOpener, w.names, w.settings,
                                   w.callRecords, w.install, w.sound, w.clock, w.display},
                                  w.window,
                                  w.dataDir_};
    missed_calls::MissedCallBook book{w.dataDir_};
    KeyboardScreen* kb = nullptr;
    QLineEdit* entry = nullptr;
};

TEST_F(QuickEntryWindowTest, SitsInTheBlueBandBetweenTheKeyboardAndTheStatusBarWithTheFocus) {
    QWidget* bar = kb->quickEntry();
    const QRect inArea(
        bar->mapTo(&w.window, QPoint(0, 0)) - w.window.clientArea()->mapTo(&w.window, QPoint(0, 0)),
        bar->size());
    EXPECT_EQ(inArea, QRect(33, 704, 794, 32));
    const int keyboardBottom = kb->mapTo(w.window.clientArea(), QPoint(0, kb->height())).y();
    EXPECT_GE(inArea.top(), keyboardBottom);
    EXPECT_LE(inArea.bottom(), w.window.clientArea()->height());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), entry);
}

TEST_F(QuickEntryWindowTest, MissedCallListArrivesWithoutTakingTheFocusAndF8HandsItOver) {
    QTest::keyClicks(entry, QStringLiteral("80"));
    // A call rings out unanswered on port 3 while the dispatcher types.
    w.state.callDisplayKeyboard = 1;
    w.fakePort()->feed(QByteArray::fromHex("FA8100000308FF"));
    w.fakePort()->feed(QByteArray::fromHex("F900000300FF"));
    w.window.linkTick();
    w.window.linkTick();
    QCoreApplication::processEvents();
    ASSERT_EQ(book.entries().size(), 1);
    QWidget* list = w.window.loadedScreen(Screen::MissedCalls);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), entry);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12"));
    EXPECT_EQ(entry->text(), QStringLiteral("8012"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), list);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(static_cast<MissedCallScreen*>(list)->selectedEntry(), 0);
    QTest::keyClick(list, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), entry);
}

// A press held as long as a person holds it, with the event loop running in between.
void heldClick(QWidget* button, int holdMs) {
    QTest::mousePress(button, Qt::LeftButton);
    QTest::qWait(holdMs);
    QTest::mouseRelease(button, Qt::LeftButton);
    QCoreApplication::processEvents();
}

TEST_F(QuickEntryWindowTest, AHeldPressOnAnyButtonSendsOneFrameWhereverTheFocusWas) {
    // Key 0 is the one the window's activation hands the focus to.
    const char* buttons[] = {"Command1_0", "Command1_1", "Command1_79", "gnj_0", "gnj_7"};
    const char* focusBefore[] = {"entry", "key 0", "missed-call list"};
    for (const char* name : buttons) {
        for (const char* before : focusBefore) {
            for (int holdMs : {0, 120, 400}) {
                SCOPED_TRACE(std::string(name) + ", focus in " + before + ", held " +
                             std::to_string(holdMs) + " ms");
                if (before == focusBefore[0]) entry->setFocus();
                if (before == focusBefore[1])
                    kb->findChild<QWidget*>(QStringLiteral("Command1_0"))->setFocus();
                if (before == focusBefore[2]) {
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
                    QCoreApplication::processEvents();
                }
                w.fakePort()->clearWrites();
                heldClick(kb->findChild<QWidget*>(QString::fromLatin1(name)), holdMs);
                EXPECT_EQ(w.fakePort()->writes.size(), 1);
            }
        }
    }
    // Once the click is over the quick entry takes what is typed again.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("8035"));
    EXPECT_EQ(entry->text(), QStringLiteral("8035"));
}

TEST_F(QuickEntryWindowTest, AClickOnAKeyGivesTheFocusBackToTheQuickEntry) {
    heldClick(kb->findChild<QWidget*>(QStringLiteral("Command1_0")), 120);
    EXPECT_EQ(QApplication::focusWidget(), entry);
    // Keys the quick entry answers reach it from a key that has the focus.
    kb->findChild<QWidget*>(QStringLiteral("Command1_3"))->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("80"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    EXPECT_EQ(entry->text(), QStringLiteral("8"));
    EXPECT_EQ(QApplication::focusWidget(), entry);
}

// Port `port` shows a caller on the call display and goes idle unanswered.
void missCall(shell_testing::ShellWindow& w, int port) {
    w.state.callDisplayKeyboard = 1;
    QByteArray display = QByteArray::fromHex("FA81");
    display.append(char(port / 100)).append(char(port / 10 % 10)).append(char(port % 10));
    display.append(QByteArray::fromHex("0801FF"));
    QByteArray idle = QByteArray::fromHex("F9");
    idle.append(char(port / 100)).append(char(port / 10 % 10)).append(char(port % 10));
    idle.append(QByteArray::fromHex("00FF"));
    w.fakePort()->feed(display + idle);
    w.window.linkTick();
    w.window.linkTick();
    QCoreApplication::processEvents();
}

// After new missed calls, F8 then Enter calls the newest one not yet called back; Enter on one
// already called back asks first, and only a yes dials.
TEST_F(QuickEntryWindowTest, F8ThenEnterCallsTheNewestOpenEntryAndAReturnedOneOnlyAfterAYes) {
    QStringList asked;
    bool answer = false;
    missCall(w, 3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
    auto* list = qobject_cast<MissedCallScreen*>(w.window.loadedScreen(Screen::MissedCalls));
    ASSERT_NE(list, nullptr);
    list->setCallAgainQuestion([&](const QString&, const QString& text) {
        asked << text;
        return answer;
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(w.fakePort()->written(), switchlink::keyPressFrame(1, 3));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCoreApplication::processEvents();

    for (int port : {4, 5, 6}) missCall(w, port);
    w.fakePort()->clearWrites();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(list->selectedEntry(), 3);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(w.fakePort()->written(), switchlink::keyPressFrame(1, 6));
    EXPECT_TRUE(asked.isEmpty());

    // Back to the first, already called back: asked, and No dials nothing.
    w.fakePort()->clearWrites();
    QTest::keyClick(list, Qt::Key_Home);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("此来电已于")));
    EXPECT_TRUE(w.fakePort()->writes.isEmpty());
    answer = true;
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(w.fakePort()->written(), switchlink::keyPressFrame(1, 3));
}

// A missed call while a management screen is open counts on the keyboard's button but does not
// cover the screen; over the keyboard the list comes forward.
TEST_F(QuickEntryWindowTest, MissedCallListStaysOffManagementScreens) {
    QTest::keyClick(entry, Qt::Key_F11);  // system management unloads the keyboard
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(w.window.loadedScreen(Screen::Keyboard), nullptr);
    missCall(w, 7);
    EXPECT_EQ(book.entries().size(), 1);
    QWidget* list = w.window.loadedScreen(Screen::MissedCalls);
    EXPECT_TRUE(list == nullptr || !list->isVisible());

    w.window.showScreen(Screen::Keyboard);
    missCall(w, 8);
    list = w.window.loadedScreen(Screen::MissedCalls);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
}

TEST_F(QuickEntryWindowTest, TheBarGoesWithTheKeyboardAndComesBackWithIt) {
    QPointer<QWidget> bar = kb->quickEntry();
    QTest::keyClick(entry, Qt::Key_F11);  // system management unloads the keyboard
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(bar.isNull());

    auto* again = qobject_cast<KeyboardScreen*>(w.window.showScreen(Screen::Keyboard));
    ASSERT_NE(again, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(again->quickEntry()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), again->quickEntry()->entry());
}

}  // namespace
}  // namespace keyboard
