// fomf3 driven through its real buttons: layout, the three settings columns, the PIN pad and the
// access check.
#include <QApplication>
#include <QFile>

#include "management/overview_screen.h"
#include "management_test_support.h"
#include "startup/version.h"

namespace management::testing {
namespace {

using shell::Screen;
using testing_support::hexText;

// Presses the buttons of fomf3 and checks what they leave in its labels, the shared state, the
// settings file, the recorded port and sound calls, and the list of screen events. The base
// fixture loads the screen with a known switch password and port text; OverviewAccess runs a table
// of entries on top of it, and OverviewBackup adds an archive path for backup and restore. The
// events and sound calls add up during a test, so a test that compares a whole list clears it
// first or relies on nothing having been recorded.
class Overview : public ManagementFixture {
  protected:
    // Runs after the ManagementFixture constructor has registered the screens. The state is filled
    // before show because the labels are read from it at load. The password numbers 0, 7 and 15
    // are entered as two digits each, which makes 000715 the entry that passes.
    void SetUp() override {
        console.state.info.switchPassword = {0, 7, 15};
        console.state.portStatusText = QStringLiteral("使用串口1");
        screen = show(Screen::Overview);
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests can use
        // screen without checking it again.
        ASSERT_NE(screen, nullptr);
        entry = find<QLineEdit>(screen, QStringLiteral("Text1"));
    }
    // Types on the PIN pad; any other character goes in through the keyboard.
    void enter(const QString& text) {
        // Adds to what the box already holds and never clears it, so a second entry needs an
        // emptied box. The digit 7 becomes a click on MIMA_7.
        for (QChar c : text) {
            if (c.isDigit())
                click(screen, shell::arrayName(QStringLiteral("MIMA"), c.digitValue()));
            else
                QTest::keyClicks(entry, QString(c));
        }
    }
    // Records are ten bytes with nothing between them and are counted from 1, so record 2 starts
    // at byte 10. A file that cannot be opened or is too short gives an empty or shorter array,
    // and the comparison in the test fails.
    QByteArray settingsRecord(int n) const {
        QFile file(console.settings.path());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return file.readAll().mid((n - 1) * 10, 10);
    }

    // Both pointers belong to the fomf3 loaded in SetUp and are not renewed. A test that unloads
    // that screen goes on with the pointer it gets from show or loadedScreen.
    QWidget* screen = nullptr;
    QLineEdit* entry = nullptr;
};

TEST_F(Overview, PlacesEveryControlAtItsDesignPlaceWithItsColours) {
    struct Place {
        QString name;
        QRect twips;
        QColor back;
    };
    const QColor cyan(0x00, 0xC0, 0xC0);
    const QColor status(0xFF, 0xFF, 0xC0);
    // The pad samples take one key from each row: 7 at the top left, 5 in the middle, 3 at the
    // right of the third row and 0 at the bottom left. A pad with 1 2 3 on top would therefore
    // fail. Its rows are 870 twips apart: 3420, 4290, 5160, 6030.
    const QList<Place> places = {
        {"shejp", {2993, 1440, 5160, 6720}, QColor(0x0F, 0x5A, 0x9F)},
        {"shezj", {8513, 1440, 3855, 6720}, QColor(0x0F, 0x5A, 0x9F)},
        {"Command1_0", {3773, 2295, 1188, 593}, cyan},
        {"Command2_5", {5183, 5355, 1188, 593}, QColor(0x00, 0xFF, 0xFF)},
        {"Command3_7", {6578, 6585, 1188, 593}, QColor(0x80, 0x80, 0xFF)},
        {"Label1", {3773, 7440, 1185, 285}, status},
        {"Label2", {5182, 7440, 1185, 285}, status},
        {"Label3", {6578, 7440, 1185, 285}, status},
        {"Text1", {8925, 2520, 2955, 375}, QColor(0xFF, 0xFF, 0xFF)},
        {"MIMA_7", {8926, 3420, 891, 741}, cyan},
        {"MIMA_5", {9949, 4290, 891, 741}, cyan},
        {"MIMA_3", {10973, 5160, 891, 741}, cyan},
        {"MIMA_0", {8926, 6030, 891, 741}, cyan},
        {"del", {9949, 6030, 891, 741}, cyan},
        {"enter", {10973, 6030, 891, 741}, cyan},
        {"fanhui", {8926, 7080, 2955, 588}, cyan},
    };
    EXPECT_EQ(screen->objectName(), QStringLiteral("fomf3"));
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("系统总览"));
    EXPECT_EQ(shell::backColour(screen), QColor(0x72, 0xBF, 0xFE));
    EXPECT_EQ(screen->size(), QSize(1024, 700));
    for (const Place& p : places) {
        SCOPED_TRACE(p.name.toStdString());
        auto* widget = find<QWidget>(screen, p.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(
            widget->geometry(),
            shell::scaledRect({p.twips.x(), p.twips.y(), p.twips.width(), p.twips.height()}, {}));
        EXPECT_EQ(shell::backColour(widget), p.back);
    }
}

TEST_F(Overview, ShowsCaptionsVerbatimWithMatchingAccessibleNames) {
    // The spaces belong to the caption, so a trimmed text fails here.
    EXPECT_EQ(textOf(screen, "shejp"), QStringLiteral("      选择串口  设定键盘号  选择铃声   "));
    EXPECT_EQ(textOf(screen, "shezj"), QStringLiteral("系统管理"));
    EXPECT_EQ(shell::foreColour(find<QLabel>(screen, "shejp")), QColor(Qt::white));
    // Control arrays count from 0 and captions from 1: Command1_2 reads 串口3.
    for (int i = 0; i < 8; ++i) {
        const QString n = QString::number(i + 1);
        for (const auto& [array, word] :
             {std::pair{"Command1", "串口"}, {"Command2", "键盘"}, {"Command3", "铃声"}}) {
            auto* button =
                find<QPushButton>(screen, shell::arrayName(QString::fromLatin1(array), i));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), QString::fromUtf8(word) + n);
            EXPECT_EQ(button->accessibleName(), button->text());
        }
    }
    for (int d = 0; d <= 9; ++d)
        EXPECT_EQ(find<QPushButton>(screen, shell::arrayName("MIMA", d))->text(),
                  QString::number(d));
    EXPECT_EQ(find<QPushButton>(screen, "del")->text(), QStringLiteral("后退"));
    EXPECT_EQ(find<QPushButton>(screen, "enter")->text(), QStringLiteral("确定"));
    EXPECT_EQ(find<QPushButton>(screen, "fanhui")->text(), QStringLiteral("退出"));
    EXPECT_EQ(find<QPushButton>(screen, "MIMA_1")->font().bold(), true);
}

TEST_F(Overview, LoadShowsPortStatusKeyboardAndRingFromTheSharedState) {
    console.state.portStatusText = QStringLiteral("串口2忙");
    console.state.keyboardNo = 4;
    console.state.ringNo = 8;
    // The state was changed after SetUp had shown the screen, so it must be unloaded for the next
    // show to load it afresh.
    console.screens.unloadScreens({Screen::Overview});
    QWidget* again = show(Screen::Overview);
    EXPECT_EQ(textOf(again, "Label1"), QStringLiteral("串口2忙"));
    EXPECT_EQ(textOf(again, "Label2"), QStringLiteral("4号键盘"));
    EXPECT_EQ(textOf(again, "Label3"), QStringLiteral("8号铃声"));
    EXPECT_EQ(textOf(again, "Text1"), QString());
}

TEST_F(Overview, BottomLineNamesTheVersionAndTheDataDirectory) {
    auto* line = find<QLabel>(screen, "labInstall");
    EXPECT_EQ(line->text(), QStringLiteral("版本 %1    数据目录：%2")
                                .arg(startup::consoleVersion(), console.dir.path()));
    EXPECT_EQ(line->accessibleName(), line->text());
    EXPECT_EQ(line->toolTip(), console.dir.path());
    // Below both panels, clear of every control of the screen.
    EXPECT_GE(line->geometry().top(), find<QLabel>(screen, "shejp")->geometry().bottom());
    EXPECT_TRUE(screen->rect().contains(line->geometry()));
}

// The name becomes the end of the gtest test name, so it may hold only letters and digits and must
// differ from row to row. An empty events list means that no screen was shown or unloaded.
struct AccessRow {
    const char* name;
    const char* entry;
    QStringList events;  // what the screen host saw
    bool refused;
};

// gtest finds this overload through the namespace of AccessRow and prints the row's name in place
// of its raw bytes.
void PrintTo(const AccessRow& row, std::ostream* os) { *os << row.name; }

class OverviewAccess : public Overview, public ::testing::WithParamInterface<AccessRow> {};

TEST_P(OverviewAccess, EntryOpensItsScreenOrIsRefused) {
    configureCodes();
    const AccessRow& row = GetParam();
    // Drops what SetUp's own show recorded, so the list holds only what the entry caused.
    console.screens.events.clear();
    enter(QString::fromUtf8(row.entry));
    click(screen, "enter");
    EXPECT_EQ(console.screens.events, row.events);
    if (row.refused) {
        EXPECT_EQ(entry->text(), QStringLiteral("密码错误"));
        // In a masked box displayText gives mask characters, so comparing it as well as text
        // proves that the message can be read.
        EXPECT_EQ(entry->displayText(), QStringLiteral("密码错误"));
    }
}

// 000715 splits into 00, 07 and 15 and matches 0, 7, 15; in 000716 the last pair is 16, so two
// matching pairs are not enough. Five or seven digits are refused as well. The eleven-digit
// entries are tried against the two codes stored by configureCodes, and 12345678900 misses the
// first in its last digit only. IdentCode is the one accepted row without an unload, because fomf3
// stays beneath the hub.
INSTANTIATE_TEST_SUITE_P(
    Entries, OverviewAccess,
    ::testing::Values(
        AccessRow{
            "SwitchPasswordWithLeadingZeros", "000715", {"unload:fomf3", "show:fomf7"}, false},
        AccessRow{"FiveDigits", "00071", {}, true}, AccessRow{"SevenDigits", "0007150", {}, true},
        AccessRow{"TwoOfThreePairs", "000716", {}, true},
        AccessRow{"IdentCode", "12345678901", {"show:fomf7"}, false},
        AccessRow{"ZoneCode", "98765432109", {"unload:fomf3", "show:fomf1"}, false},
        AccessRow{"OtherElevenDigits", "12345678900", {}, true},
        AccessRow{"Text", "ab12", {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Overview, ThePasswordBoxHasTheFocusAndEnterInItIsConfirm) {
    // When the screen opens, the box takes what is typed; Enter there does what 确定 does.
    QApplication::setActiveWindow(screen);
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen));
    // Gives events still waiting in the queue their turn before the focus is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), entry);
    EXPECT_EQ(entry->accessibleName(), QStringLiteral("系统管理密码"));
    QTest::keyClicks(entry, QStringLiteral("00071"));
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_EQ(entry->text(), QStringLiteral("密码错误"));
    // The refusal leaves its message in the box and typing is added after it, so without this the
    // second entry would begin with 密码错误.
    entry->clear();
    console.screens.events.clear();
    QTest::keyClicks(entry, QStringLiteral("000715"));
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_EQ(console.screens.events, (QStringList{"unload:fomf3", "show:fomf7"}));
}

TEST_F(Overview, IdentCodeHidesTheEntryAndOpensTheHubOnItsIdentificationPanel) {
    configureCodes();
    enter(kIdentCode);
    click(screen, "enter");
    QWidget* hub = console.screens.loadedScreen(Screen::SettingsHub);
    ASSERT_NE(hub, nullptr);
    // The switch password and this code both lead to fomf7; the visible panel shows that the hub
    // was opened for identification.
    EXPECT_TRUE(find<QWidget>(hub, "Picture4")->isVisible());
    EXPECT_FALSE(find<QWidget>(hub, "Picture1")->isVisible());
    EXPECT_FALSE(entry->isVisible());
    EXPECT_EQ(console.screens.loadedScreen(Screen::Overview), screen)
        << "stays loaded beneath the hub";
}

TEST_F(Overview, UnconfiguredCodesOpenNothing) {
    // The zone code typed below is the right one, but no hash is stored for it. The other code is
    // configured to show that having one does not let the other in.
    configureCodes(/*ident=*/true, /*zone=*/false);
    enter(kZoneCode);
    click(screen, "enter");
    EXPECT_EQ(entry->text(), QStringLiteral("密码错误"));
    EXPECT_TRUE(console.screens.events.filter("fomf1").isEmpty());
}

TEST_F(Overview, MaskFollowsTheText) {
    enter("12");
    EXPECT_EQ(entry->displayText(), QStringLiteral("**"));
    click(screen, "enter");
    EXPECT_EQ(entry->displayText(), QStringLiteral("密码错误"));
    enter("3");  // appended to the message, which stays readable
    EXPECT_EQ(entry->text(), QStringLiteral("密码错误3"));
    EXPECT_EQ(entry->displayText(), QStringLiteral("密码错误3"));
    // Five presses, for the four characters of 密码错误 and the 3 added after them.
    for (int i = 0; i < 5; ++i) click(screen, "del");
    EXPECT_EQ(entry->text(), QString());
    click(screen, "del");  // nothing left to remove
    EXPECT_EQ(entry->text(), QString());
    // With the message gone the box must mask again, or the next password would be readable.
    enter("45");
    EXPECT_EQ(entry->text(), QStringLiteral("45"));
    EXPECT_EQ(entry->displayText(), QStringLiteral("**"));
}

TEST_F(Overview, KeyboardChoiceIsStoredAndCarriedByTheVeryNextFrame) {
    // Index 4 is keyboard 5. The number goes to the state, the label and record 1 of the file,
    // which holds a space, the digit and eight spaces.
    click(screen, "Command2_4");
    EXPECT_EQ(console.state.keyboardNo, 5);
    EXPECT_EQ(textOf(screen, "Label2"), QStringLiteral("5号键盘"));
    EXPECT_EQ(settingsRecord(1), QByteArray(" 5        "));
    EXPECT_EQ(console.settings.load().keyboardNo, 5);

    // Through the switch password to the hub, whose password frame is the next frame sent.
    enter("000715");
    click(screen, "enter");
    QWidget* hub = console.screens.loadedScreen(Screen::SettingsHub);
    ASSERT_NE(hub, nullptr);
    click(hub, "Command7");
    QTest::keyClicks(find<QLineEdit>(hub, "Text1"), "123456");
    click(hub, "Command1");
    // Must be fatal, since the next line reads writes[0]. The second byte of that frame is the
    // keyboard number chosen above.
    ASSERT_EQ(console.port.writes.size(), 1);
    EXPECT_EQ(hexText(console.port.writes[0].left(2)), QStringLiteral("F5 05"));
}

TEST_F(Overview, RingChoicePlaysEachToneAndLabelClickStopsIt) {
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        console.sound.calls.clear();
        click(screen, shell::arrayName("Command3", i));
        EXPECT_EQ(console.state.ringNo, i + 1);
        EXPECT_EQ(textOf(screen, "Label3"), QString::number(i + 1) + QStringLiteral("号铃声"));
        EXPECT_EQ(console.settings.load().ringNo, i + 1);
        // The eighth file name is in capitals, unlike the other seven, and the comparison respects
        // case: i = 0 expects ring1.wav, i = 7 expects RING8.WAV.
        const QString file =
            i == 7 ? QStringLiteral("RING8.WAV") : QStringLiteral("ring%1.wav").arg(i + 1);
        EXPECT_EQ(console.sound.calls, QStringList{"loop:" + file});
    }
    console.sound.calls.clear();
    // Clicked directly because the click helper finds only push buttons.
    QTest::mouseClick(find<QLabel>(screen, "Label3"), Qt::LeftButton);
    EXPECT_EQ(console.sound.calls, QStringList{"stop:Stop.WAV"});
}

TEST_F(Overview, ExitStopsTheSoundAndReturnsToTheKeyboard) {
    console.screens.events.clear();
    click(screen, "fanhui");
    // The sound list was not cleared beforehand, so this also shows that opening the screen plays
    // nothing.
    EXPECT_EQ(console.sound.calls, QStringList{"stop:Stop.WAV"});
    EXPECT_EQ(console.screens.events, (QStringList{"unload:fomf3", "show:kb1"}));
}

// An empty trial lets the open succeed; otherwise it is the result the next open has to give.
struct PortRow {
    const char* name;
    std::optional<platform::OpenResult> trial;
    const char* label;
};

TEST_F(Overview, PortChoiceReopensWithTwoStopBitsAndReportsTheOpenResult) {
    const PortRow rows[] = {
        {"opens", std::nullopt, "使用串口3"},
        {"busy", platform::OpenResult::Busy, "串口3忙"},
        {"invalid", platform::OpenResult::Invalid, "串口3无效"},
        {"no permission", platform::OpenResult::NoPermission, "串口3无权限"},
        {"another user's stale lock", platform::OpenResult::StaleLock,
         "串口3被锁定（LCK..ttyS0，进程已不在）"},
        {"other failure keeps the label", platform::OpenResult::OtherError, "使用串口1"},
    };
    for (const PortRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The last row expects the label to stay as it was, so each row starts from the same text
        // and not from the message of the row before.
        shell::setCaption(find<QLabel>(screen, "Label1"), QStringLiteral("使用串口1"));
        console.port.nextOpen = row.trial;
        const int opensBefore = console.port.openCount;
        click(screen, "Command1_2");
        EXPECT_EQ(console.state.commPortNo, 3);
        EXPECT_EQ(settingsRecord(2), QByteArray(" 3        "));
        EXPECT_EQ(textOf(screen, "Label1"), QString::fromUtf8(row.label));
        EXPECT_EQ(console.port.isOpen(), !row.trial.has_value());
        // A failed trial ends the attempt after one open; a good one is followed by the real open,
        // which makes two. The first row leaves the port open, so the closed port in the busy row
        // shows that the old connection is given up even when the new one fails. The chosen number
        // is kept in both cases.
        EXPECT_EQ(console.port.openCount - opensBefore, row.trial ? 1 : 2)
            << "trial, then the real open";
        EXPECT_EQ(console.port.lastSettings.stopBits, 2);
        EXPECT_EQ(console.port.lastSettings.baudRate, 2400);
    }
    EXPECT_EQ(console.state.portStatusText, QStringLiteral("使用串口1"))
        << "the start-up text stays";
}

TEST_F(Overview, UnwritableSettingsFileStillTakesEffectAndSaysNotSaved) {
    // Has to come before the first choice, because the directory can be made only while no
    // jianhao.dat exists.
    blockSettingsFile();
    click(screen, "Command2_2");
    EXPECT_EQ(console.state.keyboardNo, 3);
    EXPECT_EQ(textOf(screen, "Label2"), QStringLiteral("设置未保存"));

    click(screen, "Command3_5");
    EXPECT_EQ(console.state.ringNo, 6);
    EXPECT_EQ(textOf(screen, "Label3"), QStringLiteral("设置未保存"));
    EXPECT_EQ(console.sound.calls.last(), QStringLiteral("loop:ring6.wav"));

    // The port does open, yet the label reports the failed save in place of 使用串口2.
    click(screen, "Command1_1");
    EXPECT_EQ(console.state.commPortNo, 2);
    EXPECT_TRUE(console.port.isOpen());
    EXPECT_EQ(textOf(screen, "Label1"), QStringLiteral("设置未保存"));

    // A port that is down is the more urgent news; the label's tip still tells the rest.
    console.port.nextOpen = platform::OpenResult::Busy;
    click(screen, "Command1_3");
    EXPECT_EQ(textOf(screen, "Label1"), QStringLiteral("串口4忙"));
    EXPECT_EQ(find<QLabel>(screen, "Label1")->toolTip(), QStringLiteral("设置未保存"));
}

}  // namespace
}  // namespace management::testing

namespace management::testing {
namespace {

class OverviewBackup : public Overview {
  protected:
    void SetUp() override {
        // The base SetUp creates the screen that is cast below. Had it failed, the cast of a null
        // pointer would give null and the check after it would stop the test.
        Overview::SetUp();
        archive = QDir(console.dir.path()).filePath(QStringLiteral("backup.tar"));
        auto* overview = dynamic_cast<OverviewScreen*>(screen);
        ASSERT_NE(overview, nullptr);
        // Both choosers answer with the same path, so a restore reads the file that the backup
        // wrote.
        overview->setBackupChoosers({[this] { return archive; }, [this] { return archive; }});
    }
    QString archive;
};

// The refusal shows in two places: the box gets the usual message, and the beifenTishi label says
// what is needed first. No archive may appear.
TEST_F(OverviewBackup, NeedsTheManagementPassword) {
    enter(QStringLiteral("000716"));
    click(screen, QStringLiteral("beifen"));
    EXPECT_FALSE(QFile::exists(archive));
    EXPECT_EQ(entry->text(), QStringLiteral("密码错误"));
    EXPECT_EQ(textOf(screen, QStringLiteral("beifenTishi")),
              QStringLiteral("请先输入系统管理密码"));
}

TEST_F(OverviewBackup, ThePasswordBoxIsEmptiedOnceTheActionIsDoneOrGivenUp) {
    // Whether the archive is written, read back or its choice cancelled, the box is left empty
    // for the next person.
    struct Case {
        const char* button;
        bool cancelled;
    };
    // The order matters: the first row writes the archive that the second reads back. An empty
    // path stands for a cancelled choice. Each pass types the whole password again, which works
    // only if the pass before left the box empty.
    for (const Case& c :
         {Case{"beifen", false}, Case{"huifu", false}, Case{"beifen", true}, Case{"huifu", true}}) {
        SCOPED_TRACE(std::string(c.button) + (c.cancelled ? " cancelled" : ""));
        auto* overview = dynamic_cast<OverviewScreen*>(screen);
        const QString chosen = c.cancelled ? QString() : archive;
        // The path is captured by value because the screen keeps these choosers after chosen goes
        // out of scope at the end of the pass.
        overview->setBackupChoosers({[chosen] { return chosen; }, [chosen] { return chosen; }});
        enter(QStringLiteral("000715"));
        click(screen, QString::fromLatin1(c.button));
        EXPECT_TRUE(entry->text().isEmpty());
    }
    EXPECT_TRUE(QFile::exists(archive));
}

TEST_F(OverviewBackup, RestoreBringsBackTheSavedNamesAndTheConsoleWritesIntoTheRestoredFile) {
    ASSERT_EQ(console.names.writeName(0, QStringLiteral("总机")), store::StoreStatus::Ok);
    enter(QStringLiteral("000715"));
    click(screen, QStringLiteral("beifen"));
    ASSERT_TRUE(QFile::exists(archive));
    EXPECT_EQ(textOf(screen, QStringLiteral("beifenTishi")),
              QStringLiteral("配置已备份到 ") + archive);

    // Changes the name after the backup, so that the restore has something to undo.
    ASSERT_EQ(console.names.writeName(0, QStringLiteral("改过")), store::StoreStatus::Ok);
    enter(QStringLiteral("000715"));  // the backup emptied the box
    click(screen, QStringLiteral("huifu"));
    EXPECT_TRUE(
        textOf(screen, QStringLiteral("beifenTishi")).startsWith(QStringLiteral("配置已恢复")));
    EXPECT_EQ(console.names.name(0), QStringLiteral("总机"));
    // Written through the reopened handle, so it lands in the restored file.
    ASSERT_EQ(console.names.writeName(1, QStringLiteral("乙")), store::StoreStatus::Ok);
    // A second NameFile reads the directory on its own, apart from console.names. Had the console
    // gone on writing to the replaced file, name 1 would be missing here.
    store::NameFile reread(console.dir.path());
    ASSERT_EQ(reread.open(), store::StoreStatus::Ok);
    EXPECT_EQ(reread.name(0), QStringLiteral("总机"));
    EXPECT_EQ(reread.name(1), QStringLiteral("乙"));
}

}  // namespace
}  // namespace management::testing
