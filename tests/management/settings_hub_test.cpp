// fomf7 driven through its real buttons: panels, navigation, and the password, clock and
// identification frames.
#include <QApplication>
#include <QSet>

#include "management_test_support.h"

namespace management::testing {
namespace {

using shell::Screen;
using testing_support::hexBytes;
using testing_support::hexText;

// Puts a freshly shown hub before each test. Tests that leave and reopen the hub must point `hub`
// at the new screen themselves, because the pointer taken here belongs to the one that was
// unloaded.
class Hub : public ManagementFixture {
  protected:
    void SetUp() override {
        hub = show(Screen::SettingsHub);
        ASSERT_NE(hub, nullptr);
        // Showing the hub may leave events of its own, so they are dropped here and a test then
        // compares just what its own clicks caused.
        console.screens.events.clear();
    }
    // Packs the four panels into a string in the order Picture1, Picture3, Picture4, Picture5, so
    // "1001" means Picture1 and Picture5 are open. isVisible also needs visible parents, so a hub
    // that is not on screen would read "0000".
    QString visiblePanels() const {
        QString seen;
        for (const char* name : {"Picture1", "Picture3", "Picture4", "Picture5"})
            seen += find<QWidget>(hub, QString::fromLatin1(name))->isVisible() ? '1' : '0';
        return seen;
    }
    // One entry per write to the port, in sending order, so a test sees how the bytes were divided
    // as well as what they were.
    QStringList writtenHex() const {
        QStringList out;
        for (const QByteArray& w : console.port.writes) out << hexText(w);
        return out;
    }

    QWidget* hub = nullptr;
};

TEST_F(Hub, PlacesTheRowAndPanelsAndHidesEveryPanelAtLoad) {
    const struct {
        const char* name;
        const char* text;
        // QRect serves here as a plain holder of x, y, width and height; the numbers are twips,
        // relative to the control's own parent.
        QRect twips;
    } controls[] = {
        {"Label1", "系统管理", {6888, 480, 1584, 417}},
        {"Command3", "设置类别", {2346, 1560, 1386, 596}},
        {"Command4", "设置名称", {3889, 1560, 1386, 596}},
        {"Command5", "设置字冠", {5449, 1560, 1386, 596}},
        {"Command7", "修改密码", {7009, 1560, 1386, 596}},
        {"Command10", "设置时间", {8569, 1560, 1386, 596}},
        {"Command6", "通话记录", {10129, 1560, 1386, 596}},
        {"Command11", "退出", {11629, 1560, 1386, 596}},
        {"Picture1", "", {3988, 2880, 7815, 3795}},
        {"Picture3", "", {5301, 3321, 5055, 975}},
        {"Label4", "输入新密码", {480, 360, 1095, 375}},
        {"Text1", "", {1680, 300, 1440, 342}},
        {"Command1", "确定", {3240, 300, 1200, 342}},
        {"Picture5", "", {5300, 3321, 5055, 975}},
        {"Label10", "已设置日期和时间", {500, 360, 4000, 375}},
        {"Picture4", "", {3921, 2280, 7815, 855}},
        {"Text16", "", {360, 240, 5535, 375}},
        {"Command9", "确定", {6000, 240, 1095, 375}},
    };
    EXPECT_EQ(hub->objectName(), QStringLiteral("fomf7"));
    EXPECT_EQ(hub->windowTitle(), QStringLiteral("设置"));
    EXPECT_EQ(shell::backColour(hub), QColor(0x0F, 0x5A, 0x9F));
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        auto* widget = find<QWidget>(hub, QString::fromLatin1(c.name));
        ASSERT_NE(widget, nullptr);
        // The table stays in twips and the expected rectangle is converted by shell::scaledRect
        // with its default scale, so no pixel values need to be kept in step here.
        EXPECT_EQ(
            widget->geometry(),
            shell::scaledRect({c.twips.x(), c.twips.y(), c.twips.width(), c.twips.height()}, {}));
        // The texts of panels and input boxes are left empty in the table because just buttons and
        // labels are compared.
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->text(), QString::fromUtf8(c.text));
            EXPECT_EQ(button->accessibleName(), button->text());
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text(), QString::fromUtf8(c.text));
        }
    }
    EXPECT_EQ(shell::backColour(find<QWidget>(hub, "Command5")), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(shell::backColour(find<QWidget>(hub, "Picture3")), QColor(0x80, 0xFF, 0xFF));
    EXPECT_EQ(find<QLineEdit>(hub, "Text16")->maxLength(), 30);
    EXPECT_EQ(visiblePanels(), QStringLiteral("0000"));
}

// One sequence of clicks on a new hub, with the panels and screen events expected after the last
// click; states in between are not checked.
struct PanelRow {
    const char* name;
    QStringList clicks;
    const char* panels;  // Picture1, Picture3, Picture4, Picture5 visible
    QStringList events;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in PanelRow's namespace.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const PanelRow& row, std::ostream* os) { *os << row.name; }

class HubPanels : public Hub, public ::testing::WithParamInterface<PanelRow> {};

TEST_P(HubPanels, EachActionSetsOnlyItsPanels) {
    const PanelRow& row = GetParam();
    for (const QString& name : row.clicks) click(hub, name);
    EXPECT_EQ(visiblePanels(), QString::fromLatin1(row.panels));
    // The whole list is compared, so a click that merely swaps panels must leave it empty and one
    // that opens a screen must add exactly one "show:" entry.
    EXPECT_EQ(console.screens.events, row.events);
}

// The rows show that opening is not symmetrical. Clock then prefixes gives 0001 and then 1001,
// since the prefixes leave the clock open; a following password click closes both and gives 0100.
// The row names become test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Actions, HubPanels,
    ::testing::Values(
        PanelRow{"Prefixes", {"Command5"}, "1000", {}},
        PanelRow{"Password", {"Command7"}, "0100", {}},
        PanelRow{"Clock", {"Command10"}, "0001", {}},
        PanelRow{"PrefixesAfterClockKeepClock", {"Command10", "Command5"}, "1001", {}},
        PanelRow{
            "PasswordHidesClockAndPrefixes", {"Command10", "Command5", "Command7"}, "0100", {}},
        PanelRow{"ClockHidesPassword", {"Command7", "Command10"}, "0001", {}},
        PanelRow{"CategoriesHidePrefixes", {"Command5", "Command3"}, "0000", {"show:fomf8"}},
        PanelRow{"NamesHidePassword", {"Command7", "Command4"}, "0000", {"show:fomf9"}},
        PanelRow{"RecordsKeepClock", {"Command10", "Command6"}, "0001", {"show:fomf6"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Hub, ExitUnloadsEveryManagementScreenAndShowsTheKeyboard) {
    click(hub, "Command11");
    EXPECT_EQ(console.screens.events, (QStringList{"unload:fomf7", "show:kb1"}));

    // Opened by the identification code, the overview stays beneath the hub until this exit.
    configureCodes();
    // The first exit has unloaded the hub, so this second round starts from the overview and lets
    // the code typed there bring up a new one.
    QWidget* overview = show(Screen::Overview);
    QTest::keyClicks(find<QLineEdit>(overview, "Text1"), kIdentCode);
    click(overview, "enter");
    hub = console.screens.loadedScreen(Screen::SettingsHub);
    ASSERT_NE(hub, nullptr);
    // Opening the overview and the hub has filled the list, and the comparison below is for the
    // exit alone.
    console.screens.events.clear();
    click(hub, "Command11");
    // Order matters in this comparison: the overview goes first, then the hub, and the keyboard is
    // shown last.
    EXPECT_EQ(console.screens.events, (QStringList{"unload:fomf3", "unload:fomf7", "show:kb1"}));
}

// Picture5 lies wholly inside the area of Picture1: in twips it spans 5300 to 10355 across and
// 3321 to 4296 down, against 3988 to 11803 and 2880 to 6675. With both open, the stacking order
// decides which one gets the mouse.
TEST_F(Hub, PrefixBoxesStayReachableOverTheClockConfirmation) {
    // Shown directly, since none of the button clicks in the panel rows above opens Picture4.
    find<QWidget>(hub, "Picture4")->show();
    click(hub, "Command10");
    click(hub, "Command5");
    ASSERT_EQ(visiblePanels(), QStringLiteral("1011"));
    for (const char* name : {"Text7", "Text10", "Text14", "Text3", "Text28"}) {
        SCOPED_TRACE(name);
        auto* box = find<QLineEdit>(hub, QString::fromLatin1(name));
        // childAt gives the topmost visible child at a point in hub coordinates, so the box centre
        // is mapped first. A confirmation lying over the box would be returned in its place.
        EXPECT_EQ(hub->childAt(box->mapTo(hub, box->rect().center())), box);
    }
    // Picture4 reaches down to 3135 and so overlaps the top of Picture1 at 2880. The centre of
    // Text16 is at about 2707, above that overlap, and must be reachable too.
    auto* identBox = find<QLineEdit>(hub, "Text16");
    EXPECT_EQ(hub->childAt(identBox->mapTo(hub, identBox->rect().center())), identBox);
}

TEST_F(Hub, IdentificationPanelStaysVisibleWhateverElseIsOpened) {
    find<QWidget>(hub, "Picture4")->show();
    // The sequence includes Command7 and Command3, which do close other panels, so Picture4 has to
    // be left out of their hiding.
    for (const char* name : {"Command5", "Command7", "Command10", "Command3"}) click(hub, name);
    EXPECT_TRUE(find<QWidget>(hub, "Picture4")->isVisible());
}

struct PasswordRow {
    const char* typed;
    const char* frame;  // empty: nothing is sent
    const char* shown;
};

// A valid password goes out two digits to a byte, so 123456 becomes 12 34 56. The byte before the
// closing FF is the complement of the sum of those before it: F5+01+12+34+56 is 192 hex, and the
// complement of 92 is 6D. For 000000 the sum is F6, which gives 09.
TEST_F(Hub, PasswordIsSentOnlyAsSixDigits) {
    const PasswordRow rows[] = {
        {"123456", "F5 01 12 34 56 6D FF", "完成"},
        {"000000", "F5 01 00 00 00 09 FF", "完成"},
        {"12345", "", "密码为6位数字"},
        {"1234567", "", "密码为6位数字"},
        {"12a456", "", "密码为6位数字"},
        {"", "", "密码为6位数字"},
    };
    auto* box = find<QLineEdit>(hub, "Text1");
    for (const PasswordRow& row : rows) {
        SCOPED_TRACE(row.typed);
        console.port.clearWrites();
        // The box still holds the message of the previous row. Opening the panel again must empty
        // it, or the typed characters would be added to that message.
        click(hub, "Command7");
        EXPECT_EQ(box->text(), QString());
        QTest::keyClicks(box, QString::fromLatin1(row.typed));
        // The row with a letter skips the check for asterisks; its display is tested just after
        // the confirm.
        if (isDigitsOnly(box->text())) {
            EXPECT_EQ(box->displayText(), QString(box->text().size(), u'*'));
        }
        click(hub, "Command1");
        EXPECT_EQ(writtenHex(), row.frame[0] ? QStringList{row.frame} : QStringList{});
        // The answer replaces the password in the same box, so the box has to leave its masked
        // display for the message and return to it when the panel is next opened.
        EXPECT_EQ(box->text(), QString::fromUtf8(row.shown));
        EXPECT_EQ(box->displayText(), QString::fromUtf8(row.shown))
            << "messages are shown in clear";
    }
}

TEST_F(Hub, EnterInTheNewPasswordBoxIsItsConfirm) {
    auto* box = find<QLineEdit>(hub, "Text1");
    EXPECT_EQ(box->accessibleName(), QStringLiteral("新密码"));
    click(hub, "Command7");
    QTest::keyClicks(box, QStringLiteral("12345"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->text(), QStringLiteral("密码为6位数字"));
    EXPECT_EQ(writtenHex(), QStringList{});
    // Clears the refusal out of the box before the second attempt; typing straight on would append
    // to the message.
    click(hub, "Command7");
    QTest::keyClicks(box, QStringLiteral("123456"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(writtenHex(), QStringList{"F5 01 12 34 56 6D FF"});
}

TEST_F(Hub, EscClosesTheOpenPanelsOneAtATimeAndThenLeaves) {
    QWidget* window = hub->window();
    // QApplication::focusWidget is null unless a window of the program is active, so the focus
    // checks below depend on this wait.
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Sends Esc where a user's key press would land. Closing a panel can leave nothing focused,
    // and then the hub itself gets the key.
    auto escape = [this] {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : hub, Qt::Key_Escape);
    };
    click(hub, "Command10");
    click(hub, "Command5");
    ASSERT_EQ(visiblePanels(), QStringLiteral("1001"));
    // The prefixes were opened last and close first. Focus goes back to the button that opened the
    // closed panel, so keyboard use continues from there.
    escape();
    EXPECT_EQ(visiblePanels(), QStringLiteral("0001"));
    EXPECT_EQ(QApplication::focusWidget(), find<QWidget>(hub, "Command5"));
    escape();
    EXPECT_EQ(visiblePanels(), QStringLiteral("0000"));
    EXPECT_EQ(QApplication::focusWidget(), find<QWidget>(hub, "Command10"));

    // A new password half typed is not kept for the next one who opens the panel.
    click(hub, "Command7");
    QTest::keyClicks(find<QLineEdit>(hub, "Text1"), QStringLiteral("123"));
    escape();
    EXPECT_EQ(visiblePanels(), QStringLiteral("0000"));
    EXPECT_TRUE(find<QLineEdit>(hub, "Text1")->text().isEmpty());
    // Closing panels by Esc must not count as leaving: three presses so far and no screen event.
    EXPECT_EQ(console.screens.events, QStringList{});

    // With no panel left open, Esc does the same as the exit button, including the order of its
    // events.
    escape();
    EXPECT_EQ(console.screens.events, (QStringList{"unload:fomf7", "show:kb1"}));
}

// The overview remains loaded beneath the hub after its code has opened it, so its widgets could
// still take part in the Tab order.
TEST_F(Hub, TabStaysOnTheHubOverTheOverviewThatOpenedIt) {
    configureCodes();
    QWidget* overview = show(Screen::Overview);
    QTest::keyClicks(find<QLineEdit>(overview, "Text1"), kIdentCode);
    click(overview, "enter");
    hub = console.screens.loadedScreen(Screen::SettingsHub);
    ASSERT_NE(hub, nullptr);
    QWidget* window = hub->window();
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Gives the first key press a receiver; after that, the null check in the loop guards the next
    // one.
    find<QWidget>(hub, "Command3")->setFocus();
    for (int press = 0; press < 40; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        // Checked after every press, so the message tells at which Tab the focus escaped and to
        // which widget.
        EXPECT_FALSE(overview->isAncestorOf(focused))
            << "Tab " << press + 1 << " reached " << focused->objectName().toStdString()
            << " on the overview beneath";
    }
}

TEST_F(Hub, EveryPrefixBoxHasANameOfItsOwnAndEnterSends) {
    click(hub, "Command5");
    // A set drops duplicates, so two boxes sharing an accessible name would bring the count below
    // 24.
    QSet<QString> names;
    for (QLineEdit* box : find<QWidget>(hub, "Picture1")->findChildren<QLineEdit*>()) {
        EXPECT_FALSE(box->accessibleName().isEmpty()) << box->objectName().toStdString();
        names.insert(box->accessibleName());
    }
    EXPECT_EQ(names.size(), 24);
    EXPECT_TRUE(names.contains(QStringLiteral("万位号")));
    EXPECT_TRUE(names.contains(QStringLiteral("8局向出局号")));
    EXPECT_TRUE(names.contains(QStringLiteral("H8")));
    // Enter in a box is the panel's 确定: the panel checks and answers.
    QLineEdit* first = find<QWidget>(hub, "Picture1")->findChildren<QLineEdit*>().front();
    QTest::keyClick(first, Qt::Key_Return);
    // Nothing has been typed, and any text in Label8 is enough: it shows that Enter reached the
    // panel's check, not that a frame went out.
    EXPECT_FALSE(textOf(hub, "Label8").isEmpty());
}

TEST_F(Hub, ANewPasswordNotSentIsEmptiedWhenAnotherPanelOpens) {
    auto* box = find<QLineEdit>(hub, "Text1");
    // Both ways of leaving the password panel are tried, since each button has to empty the box as
    // it hides the panel.
    for (const char* other : {"Command5", "Command10"}) {
        SCOPED_TRACE(other);
        click(hub, "Command7");
        QTest::keyClicks(box, QStringLiteral("654321"));
        click(hub, other);
        EXPECT_TRUE(box->text().isEmpty());
    }
}

// keyboardNo is the console's own number, which goes out as the frame's second byte.
struct ClockRow {
    const char* name;
    QDateTime when;
    int keyboardNo;
    const char* frame;
    const char* label;
};

// The frame holds minute, hour, day, month and two-digit year, each written as its decimal digits:
// 14:08 on 17 May 2023 gives 08 14 17 05 23, and the seconds are left out. The check byte follows
// the password frame's rule: F4+01+08+14+17+05+23 is 150 hex, and the complement of 50 is AF.
TEST_F(Hub, ClockIsSentFromThePcClockAndConfirmed) {
    const ClockRow rows[] = {
        {"afternoon",
         {{2023, 5, 17}, {14, 8, 59}},
         1,
         "F4 01 08 14 17 05 23 AF FF",
         "已设置调度机时间为14时8分"},
        {"no leading zeros",
         {{2024, 1, 1}, {9, 5}},
         1,
         "F4 01 05 09 01 01 24 D6 FF",
         "已设置调度机时间为9时5分"},
        {"escaped checksum",
         {{2010, 1, 1}, {0, 0}},
         1,
         "F4 81 00 00 01 01 10 78 FF",
         "已设置调度机时间为0时0分"},
        {"keyboard 8",
         {{2099, 12, 31}, {23, 59}},
         8,
         "F4 08 59 23 31 12 99 AB FF",
         "已设置调度机时间为23时59分"},
    };
    // In the escaped row the check byte would be F8. The frame carries 78 instead and marks this
    // by turning the 01 after F4 into 81. The sum still agrees: F4+81+00+00+01+01+10 is 187 hex,
    // and the complement of 87 is 78.
    for (const ClockRow& row : rows) {
        SCOPED_TRACE(row.name);
        console.port.clearWrites();
        console.state.keyboardNo = row.keyboardNo;
        // Must precede the click, because the time is read when the button is pressed. From the
        // second row on the panel is already open, and the click must still send again.
        console.clock.set(row.when);
        click(hub, "Command10");
        EXPECT_EQ(writtenHex(), QStringList{row.frame});
        EXPECT_EQ(textOf(hub, "Label10"), QString::fromUtf8(row.label));
    }
}

// The frame has room for two year digits only, so 1999 would look like 2099 and 2100 like 2000.
// The dates tested are the nearest days outside the range on either side.
TEST_F(Hub, ClockOutsideTheCarriedYearsSendsNothingAndSaysSo) {
    for (const QDate& day : {QDate(1999, 12, 31), QDate(2100, 1, 1)}) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        console.clock.set({day, {12, 0}});
        click(hub, "Command10");
        EXPECT_TRUE(console.port.writes.isEmpty());
        // The panel opens even though nothing is sent, because its label carries the refusal.
        EXPECT_TRUE(find<QWidget>(hub, "Picture5")->isVisible());
        EXPECT_EQ(textOf(hub, "Label10"), QStringLiteral("电脑时钟年份须在2000至2099年"));
    }
}

// `pieces` lists the separate writes expected, and `shown` is what the box holds after sending.
struct IdentRow {
    const char* name;
    QString typed;
    QStringList pieces;
    QString shown;
};

// A character of one byte is sent with 23 before it, so A is 23 41. One of two bytes has their
// high bits cleared: 中 is D6 D0 in GBK and goes out as 56 50. The byte after F8 counts the bytes
// that follow, closing FF FF included: AB gives two pieces and the end, 6 bytes.
TEST_F(Hub, IdentificationTextGoesOutAsTrimmedTwoBytePieces) {
    const IdentRow rows[] = {
        {"trimmed", " AB ", {"F8 06", "23 41", "23 42", "FF FF"}, "AB"},
        {"double byte", "中", {"F8 04", "56 50", "FF FF"}, "中"},
        {"empty", "", {"F8 02", "FF FF"}, ""},
        {"inner spaces kept", " A B", {"F8 08", "23 41", "23 20", "23 42", "FF FF"}, "A B"},
    };
    find<QWidget>(hub, "Picture4")->show();
    auto* box = find<QLineEdit>(hub, "Text16");
    for (const IdentRow& row : rows) {
        SCOPED_TRACE(row.name);
        console.port.clearWrites();
        box->setText(row.typed);
        click(hub, "Command9");
        EXPECT_EQ(writtenHex(), row.pieces);
        EXPECT_EQ(box->text(), row.shown);
        EXPECT_EQ(textOf(hub, "Label11"), QString());
    }
}

TEST_F(Hub, IdentificationTextOfThirtyCharactersIsTheLongest) {
    find<QWidget>(hub, "Picture4")->show();
    auto* box = find<QLineEdit>(hub, "Text16");
    // One key more than the box's maximum length, so the last Z must be dropped by the box itself.
    QTest::keyClicks(box, QString(31, u'Z'));
    EXPECT_EQ(box->text().size(), 30);
    click(hub, "Command9");
    // Thirty pieces, the F8 header and the closing FF FF make 32 writes. The header's count is 3E
    // hex, or 62, which is 31 two-byte writes.
    ASSERT_EQ(console.port.writes.size(), 32);
    EXPECT_EQ(hexText(console.port.writes.first()), QStringLiteral("F8 3E"));
    EXPECT_EQ(hexText(console.port.writes.last()), QStringLiteral("FF FF"));
}

// Sending clears the high bits, so a two-byte character is accepted just when both bytes have them
// set. 丂 is 81 40 in GBK, and its trail byte 40 could not be told from C0 after clearing.
TEST_F(Hub, IdentificationTextThatCannotTravelIsRefusedBeforeSending) {
    const struct {
        const char* name;
        QString text;
        const char* message;
    } rows[] = {
        {"not in the code page", QStringLiteral("AB\u0E01"), "有无法编码的字符，未发送"},
        {"trail byte below 0x80", QStringLiteral("丂"), "有无法发送的字符，未发送"},
        {"single byte above 127", QStringLiteral("A\u20AC"), "有无法发送的字符，未发送"},
    };
    find<QWidget>(hub, "Picture4")->show();
    auto* box = find<QLineEdit>(hub, "Text16");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        box->setText(row.text);
        click(hub, "Command9");
        // The port is not cleared between rows, so this also fails if even an F8 header went out
        // before the text was checked.
        EXPECT_TRUE(console.port.writes.isEmpty());
        EXPECT_EQ(box->text(), row.text) << "kept for correction";
        EXPECT_EQ(textOf(hub, "Label11"), QString::fromUtf8(row.message));
    }
    box->setText(QStringLiteral("OK"));
    click(hub, "Command9");
    // Header, O, K and the closing FF FF.
    EXPECT_EQ(console.port.writes.size(), 4);
    EXPECT_EQ(textOf(hub, "Label11"), QString()) << "the message goes once a text is sent";
}

}  // namespace
}  // namespace management::testing
