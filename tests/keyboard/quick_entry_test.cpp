// The quick entry and the keys of kb1, driven by real key events on the real widgets: what they
// find, draw and send.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "keyboard/key_outlines.h"
#include "keyboard/keyboard_screen.h"
#include "keyboard/keyboard_screens.h"
#include "link/frames.h"
#include "quick_entry/key_map_overlay.h"
#include "support/console_fixture.h"

namespace keyboard {
namespace {

using shell::Screen;
using testing_support::hexBytes;
using testing_support::hexText;

// Types into the quick entry and presses the keyboard's shortcuts, then checks the page shown, the
// outlines, the message and the bytes written to the port. SetUp() fills the number texts and
// names first, then shows the keyboard and waits until its window is active, because shortcuts and
// focus depend on that. type() sends its keys straight to the entry, while press() sends them to
// whichever widget has the focus, so it also reaches the key map when that is open. Both kb and
// entry point into the loaded keyboard and are of no use once a test has made it unload.
class QuickEntryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int port = 0; port < 480; ++port)
            f.state.portNumberText[port] = QString::number(8000 + port);
        // Ports 203 and 204 lose their 8203 and 8204 texts here, so that lettered numbers can be
        // looked up as well. They are the only T and EM numbers in the table.
        f.state.portNumberText[203] = QStringLiteral("T-03");
        f.state.portNumberText[204] = QStringLiteral("EM-01");
        // A page holds 80 keys, so the three names containing 调度 fall on different pages: port 10
        // on page 1, port 330 on page 5 (330 / 80 = 4, counted from 0) and port 405 on page 6.
        // Port 50 is the single match for 锅炉.
        f.names.writeName(10, QStringLiteral("调度员"));
        f.names.writeName(330, QStringLiteral("调度员"));
        f.names.writeName(405, QStringLiteral("总调度"));
        f.names.writeName(50, QStringLiteral("锅炉房"));
        registerScreens(f.screens, f.context);
        kb = qobject_cast<KeyboardScreen*>(f.screens.showScreen(Screen::Keyboard));
        ASSERT_NE(kb, nullptr);
        // Keeps the display timer from redrawing the keyboard between a key press and the checks
        // on it.
        kb->findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
        // Shortcuts answer in the active window only.
        kb->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(kb));
        QCoreApplication::processEvents();
        entry = kb->quickEntry()->entry();
    }

    // Letters beyond ASCII have no key code; they come as key events carrying their text, as a
    // keyboard layout for them would send.
    void type(const QString& text) {
        for (QChar c : text) {
            // Full-width digits and Chinese characters lie above this limit and take the second
            // path, since toLatin1() could not carry them.
            if (c.unicode() < 0x80)
                QTest::keyClick(entry, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, entry, Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
        }
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Asks for the focused widget at each press, because an earlier key may have moved the
        // focus; the entry stands in when nothing has it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : entry, key,
                        modifiers);
    }
    QString pageButton(int i) {
        return kb->findChild<QPushButton*>(shell::arrayName(QStringLiteral("Command6"), i))->text();
    }
    QString pageLabel() { return kb->findChild<QLabel*>(QStringLiteral("PAGEC"))->text(); }
    QString message() { return kb->quickEntry()->message(); }
    bool messageIsRed() {
        return shell::foreColour(kb->quickEntry()->messageLabel()) == QColor(0xFF0000);
    }
    // Lists the outlines in the order the overlay holds them. They cover the page on display, so
    // matches on other pages do not appear here.
    QVector<OutlineKind> outlineKinds() {
        QVector<OutlineKind> kinds;
        for (const KeyOutline& o : kb->outlines()->outlines()) kinds << o.kind;
        return kinds;
    }

    testing_support::ConsoleFixture f;
    KeyboardScreen* kb = nullptr;
    QLineEdit* entry = nullptr;
};

TEST_F(QuickEntryTest, HasTheFocusAndTheHintWhenTheKeyboardIsShown) {
    EXPECT_EQ(QApplication::focusWidget(), entry);
    EXPECT_EQ(entry->placeholderText(), QStringLiteral("输入号码或名称，回车呼叫"));
    EXPECT_EQ(entry->objectName(), QStringLiteral("QuickEntry"));
    EXPECT_FALSE(entry->accessibleName().isEmpty());
}

struct NumberCase {
    // Becomes the end of the test's name, which googletest limits to letters, digits and
    // underscores and requires to be unique within the suite.
    const char* name;
    const char* typed;
    int page;  // 0-based page shown after Enter
    const char* frame;
};

class QuickEntryNumbers : public QuickEntryTest,
                          public ::testing::WithParamInterface<NumberCase> {};

TEST_P(QuickEntryNumbers, EnterSendsTheKeyFrameOfTheClickAndShowsThePage) {
    type(QString::fromUtf8(GetParam().typed));
    press(Qt::Key_Return);
    // The whole output is compared, so a second frame or a stray byte fails as well as a wrong
    // one.
    EXPECT_EQ(hexText(f.port.written()), QString::fromLatin1(GetParam().frame));
    EXPECT_EQ(kb->model().currentPage(), GetParam().page);
    EXPECT_EQ(pageLabel(), QStringLiteral("第 %1 页").arg(GetParam().page + 1));
    EXPECT_FALSE(messageIsRed()) << message().toStdString();
    EXPECT_TRUE(entry->text().isEmpty());
}

// The third to fifth bytes are the port's digits, 1 2 3 for 8123. In each row the bytes before the
// final FF add up to FF in their low byte. For port 0 that is F1 + 01 + 0D = FF; for port 479, F1
// + 81 + 04 + 07 + 09 + 79 = 1FF, where the second byte is 81 instead of 01 and the sixth stays
// below 80.
const NumberCase kNumberCases[] = {
    {"PageOne", "8000", 0, "F1 01 00 00 00 0D FF"},
    {"PageTwo", "8123", 1, "F1 01 01 02 03 07 FF"},
    {"PageSixEscapedCheck", "8479", 5, "F1 81 04 07 09 79 FF"},
    {"TrunkShort", "T3", 2, "F1 01 02 00 03 08 FF"},
    {"TrunkAsShown", "T-03", 2, "F1 01 02 00 03 08 FF"},
    {"TrunkLowerCase", "t03", 2, "F1 01 02 00 03 08 FF"},
    {"EmAsShown", "EM-01", 2, "F1 01 02 00 04 07 FF"},
    {"FullWidthDigits", "８０００", 0, "F1 01 00 00 00 0D FF"},
};
INSTANTIATE_TEST_SUITE_P(Keys, QuickEntryNumbers, ::testing::ValuesIn(kNumberCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuickEntryTest, NumberFrameMatchesTheClickOnTheSameKey) {
    kb->findChild<QPushButton*>(QStringLiteral("Command6_5"))->click();
    // Key 79 on the sixth page is port 5 * 80 + 79 = 479, the one whose number is 8479.
    QTest::mouseClick(kb->findChild<QPushButton*>(QStringLiteral("Command1_79")), Qt::LeftButton);
    const QByteArray clicked = f.port.written();
    f.port.clearWrites();
    type(QStringLiteral("8479"));
    press(Qt::Key_Return);
    EXPECT_EQ(f.port.written(), clicked);
}

TEST_F(QuickEntryTest, NameFindsKeysOnSeveralPagesAndCountsThemPerPage) {
    type(QStringLiteral("调度"));
    EXPECT_EQ(pageButton(0), QStringLiteral("第一页(1)"));
    EXPECT_EQ(pageButton(1), QStringLiteral("第二页"));
    EXPECT_EQ(pageButton(4), QStringLiteral("第五页(1)"));
    EXPECT_EQ(pageButton(5), QStringLiteral("第六页(1)"));
    // Page 1 holds a match, so it stays; its key is outlined and selected.
    EXPECT_EQ(kb->model().currentPage(), 0);
    // Three ports match, but just one outline is drawn, because the other two keys are on pages 5
    // and 6.
    EXPECT_EQ(outlineKinds(), QVector<OutlineKind>{OutlineKind::Selected});
    EXPECT_EQ(kb->outlines()->outlines().first().key,
              kb->findChild<QPushButton*>(QStringLiteral("Command1_10"))->geometry());

    // Enter with three matches asks to choose, and sends nothing.
    press(Qt::Key_Return);
    EXPECT_TRUE(f.port.writes.isEmpty());
    EXPECT_TRUE(messageIsRed());
    EXPECT_EQ(message(), QStringLiteral("3个端口符合，请用↑↓选择后回车"));

    // Down steps to the next match, on page 5; Enter calls it.
    press(Qt::Key_Down);
    EXPECT_EQ(pageLabel(), QStringLiteral("第 5 页"));
    EXPECT_EQ(kb->quickEntryModel().selectedPort(), 330);
    press(Qt::Key_Down);
    EXPECT_EQ(kb->quickEntryModel().selectedPort(), 405);
    // Steps back from port 405 to port 330, so the frame below shows that Enter follows the
    // selection and not the last match reached.
    press(Qt::Key_Up);
    press(Qt::Key_Return);
    EXPECT_EQ(f.port.written(), switchlink::keyPressFrame(1, 330));
}

TEST_F(QuickEntryTest, InputMethodTextIsMatchedLikeTypedText) {
    // Text still being composed is no input yet: diaodu must leave no trace in the entry once the
    // commit below replaces it with 锅炉.
    QInputMethodEvent composing(QStringLiteral("diaodu"), {});
    QApplication::sendEvent(entry, &composing);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("锅炉"));
    QApplication::sendEvent(entry, &commit);
    EXPECT_EQ(entry->text(), QStringLiteral("锅炉"));
    EXPECT_EQ(kb->quickEntryModel().selectedPort(), 50);
    // A single match is selected without an arrow key, and the message already gives its page,
    // name and number, 8000 + 50.
    EXPECT_EQ(message(), QStringLiteral("第1页 锅炉房 8050，回车呼叫"));
}

TEST_F(QuickEntryTest, EscClearsTextOutlinesAndCounts) {
    type(QStringLiteral("调度"));
    // The page buttons must lose their counts too, so the first and the sixth, which both had one,
    // are checked.
    press(Qt::Key_Escape);
    EXPECT_TRUE(entry->text().isEmpty());
    EXPECT_TRUE(kb->outlines()->outlines().isEmpty());
    EXPECT_EQ(pageButton(0), QStringLiteral("第一页"));
    EXPECT_EQ(pageButton(5), QStringLiteral("第六页"));
}

struct RefusalCase {
    const char* name;
    const char* typed;
    // Ages the heartbeat before typing, so that a number which would otherwise be called is
    // refused because of the link.
    bool linkDown;
    const char* message;
};

class QuickEntryRefusals : public QuickEntryTest,
                           public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(QuickEntryRefusals, SayWhyInRedAndSendNothing) {
    if (GetParam().linkDown) f.state.heartbeatAge = 7;
    type(QString::fromUtf8(GetParam().typed));
    press(Qt::Key_Return);
    EXPECT_TRUE(f.port.writes.isEmpty());
    EXPECT_EQ(message(), QString::fromUtf8(GetParam().message));
    EXPECT_TRUE(messageIsRed());
}

// The limits in the messages come from the number texts of SetUp(): 8000 to 8479 for plain
// numbers, and T-03 as both ends because it is the only T number. 12 is refused as a number below
// the range and is not taken as part of 8012. The last row types a valid number, so the link is
// its only reason for refusal.
const RefusalCase kRefusalCases[] = {
    {"Empty", "", false, "请输入号码或名称"},
    {"BlankSpaces", "   ", false, "请输入号码或名称"},
    {"NumberAboveRange", "9999", false, "号码9999超出范围（8000～8479）"},
    {"NumberBelowRange", "12", false, "号码12超出范围（8000～8479）"},
    {"TrunkBeyondLast", "T9", false, "号码T9超出范围（T-03～T-03）"},
    {"UnknownName", "水泵", false, "没有找到“水泵”"},
    {"LinkDownStillFinds", "8012", true, "通信中断，未发送"},
};
INSTANTIATE_TEST_SUITE_P(Bad, QuickEntryRefusals, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuickEntryTest, ClosedPortCountsAsLinkDown) {
    // The heartbeat is left alone here, so the closed port by itself has to bring the same refusal
    // as an old heartbeat.
    f.port.close();
    type(QStringLiteral("8012"));
    press(Qt::Key_Return);
    EXPECT_TRUE(f.port.writes.isEmpty());
    EXPECT_EQ(message(), QStringLiteral("通信中断，未发送"));
}

// ---- keys of the screen ------------------------------------------------------------------------

struct FunctionKeyCase {
    Qt::Key key;
    int gnj;
    const char* frame;
};

TEST_F(QuickEntryTest, FunctionKeysSendTheFramesOfTheirClicks) {
    // Key gnj_n sends port 460 + n, so F1 gives the digits 4 6 0. The order is not the plain one:
    // F5 belongs to gnj_5 and F6 to gnj_4, and F7 skips to gnj_7.
    const FunctionKeyCase cases[] = {
        {Qt::Key_F1, 0, "F1 01 04 06 00 03 FF"}, {Qt::Key_F2, 1, "F1 01 04 06 01 02 FF"},
        {Qt::Key_F3, 2, "F1 01 04 06 02 01 FF"}, {Qt::Key_F4, 3, "F1 01 04 06 03 00 FF"},
        {Qt::Key_F5, 5, "F1 81 04 06 05 7E FF"}, {Qt::Key_F6, 4, "F1 81 04 06 04 7F FF"},
        {Qt::Key_F7, 7, "F1 81 04 06 07 7C FF"},
    };
    for (const FunctionKeyCase& c : cases) {
        // Names the key in a failure message, as all the cases share the same checks.
        SCOPED_TRACE(c.gnj);
        f.port.clearWrites();
        QTest::mouseClick(
            kb->findChild<QPushButton*>(shell::arrayName(QStringLiteral("gnj"), c.gnj)),
            Qt::LeftButton);
        // Keeps the click's bytes before the port is cleared, so that the key press is compared
        // with a real click as well as with the table.
        const QByteArray clicked = f.port.written();
        f.port.clearWrites();
        press(c.key);
        EXPECT_EQ(hexText(f.port.written()), QString::fromLatin1(c.frame));
        EXPECT_EQ(f.port.written(), clicked);
    }
}

TEST_F(QuickEntryTest, TestKeyWithTheDispatchLampLitOpensTheTestScreenLikeItsClick) {
    // With this lamp value F5 sends no frame and replaces the keyboard with fomf4. The keyboard is
    // unloaded on the way, so the checks after the press use the fixture and leave kb and entry
    // alone.
    f.state.functionKeyLamps = 1;
    press(Qt::Key_F5);
    EXPECT_TRUE(f.port.writes.isEmpty());
    EXPECT_TRUE(f.screens.events.contains(QStringLiteral("unload:kb1")));
    EXPECT_EQ(f.screens.events.last(), QStringLiteral("show:fomf4"));
}

TEST_F(QuickEntryTest, PageKeysChangePages) {
    press(Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(pageLabel(), QStringLiteral("第 4 页"));
    press(Qt::Key_PageDown);
    EXPECT_EQ(pageLabel(), QStringLiteral("第 5 页"));
    press(Qt::Key_PageUp);
    press(Qt::Key_PageUp);
    EXPECT_EQ(pageLabel(), QStringLiteral("第 3 页"));
    press(Qt::Key_1, Qt::ControlModifier);
    // PageUp on the first page stays there and does not wrap round to the sixth.
    press(Qt::Key_PageUp);
    EXPECT_EQ(pageLabel(), QStringLiteral("第 1 页"));
}

TEST_F(QuickEntryTest, SystemKeysDoWhatTheirButtonsDo) {
    press(Qt::Key_F9);
    EXPECT_EQ(f.state.ringSwitchText, switchlink::kRingOffText);
    // The port is not cleared after F9, so the comparison below also shows that switching the ring
    // sent nothing.
    press(Qt::Key_F10);
    EXPECT_EQ(hexText(f.port.written()), QStringLiteral("FC 5A A5 55 AA FF"));
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(f.screens.events.last(), QStringLiteral("exitDialog"));
    press(Qt::Key_F11);
    EXPECT_EQ(f.screens.events.last(), QStringLiteral("show:fomf3"));
}

TEST_F(QuickEntryTest, KeyMapOpensOnF12OrQuestionMarkAndClosesOnAnyKey) {
    // Made at the first F12, not with the keyboard.
    EXPECT_EQ(kb->findChild<quick_entry::KeyMapOverlay*>(), nullptr);
    press(Qt::Key_F12);
    auto* overlay = kb->findChild<quick_entry::KeyMapOverlay*>();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(overlay->findChild<QLabel*>()->text().contains(QStringLiteral("未接记录")));
    press(Qt::Key_Escape);
    EXPECT_FALSE(overlay->isVisible());
    // Lets pending events run first, so that the focus is back in the entry when it is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), entry);

    // The question mark is taken as a command: it opens the table and must not stay in the entry
    // as text.
    type(QStringLiteral("?"));
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(entry->text().isEmpty());
    press(Qt::Key_Space);
    EXPECT_FALSE(overlay->isVisible());
}

TEST_F(QuickEntryTest, TheKeyThatClosesTheKeyMapIsUsedUpOrPassedOn) {
    type(QStringLiteral("80"));
    // Esc and F12 are for closing: the entry keeps what was typed.
    quick_entry::KeyMapOverlay* overlay = nullptr;
    for (Qt::Key closing : {Qt::Key_Escape, Qt::Key_F12}) {
        press(Qt::Key_F12);
        overlay = kb->findChild<quick_entry::KeyMapOverlay*>();
        ASSERT_NE(overlay, nullptr);
        ASSERT_TRUE(overlay->isVisible());
        press(closing);
        EXPECT_FALSE(overlay->isVisible());
        EXPECT_EQ(entry->text(), QStringLiteral("80"));
    }
    // Any other key closes the table and does what it does anyway.
    entry->clear();
    press(Qt::Key_F12);
    // The first digit goes to whatever has the focus while the table is open, closes it and still
    // has to arrive in the entry. The focus is looked up again for each digit, so the remaining
    // ones go where it has moved.
    for (char digit : {'8', '0', '3', '5'}) QTest::keyClick(QApplication::focusWidget(), digit);
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(entry->text(), QStringLiteral("8035"));
}

TEST_F(QuickEntryTest, TypingWhileAKeyHasTheFocusGoesToTheEntry) {
    auto* key = kb->findChild<QPushButton*>(QStringLiteral("Command1_5"));
    key->setFocus();
    // keyClicks() sends both characters to the button even after the focus has moved, so each of
    // them has to be passed on to the entry.
    QTest::keyClicks(key, QStringLiteral("80"));
    EXPECT_EQ(entry->text(), QStringLiteral("80"));
    EXPECT_EQ(QApplication::focusWidget(), entry);
}

}  // namespace
}  // namespace keyboard
