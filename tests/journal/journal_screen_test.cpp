// The journal screen as a real widget over a real journal.db: filters, live rows, CSV exports read
// back by Python's csv module; the hub's new buttons; an access attempt journaled without what was
// typed.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include "journal/journal_screen.h"
#include "management/management_screens.h"
#include "support/console_fixture.h"

namespace {

using journal::EventKind;
using journal::JournalEvent;

// The clock is captured by reference, so the console must outlive the journal made with these
// options. Using the fixture's clock makes "today" and the exported times the same on every run.
journal::JournalOptions optionsFor(testing_support::ConsoleFixture& console) {
    journal::JournalOptions options;
    options.dataDir = console.dir.path();
    options.now = [&console] { return console.clock.now(); };
    return options;
}

// Tests put events into a real journal in the console's temporary folder, then open the screen
// over it and read its table. The screen fills its table from the event loop, so a test waits for
// refreshed() after opening it or changing a filter.
class JournalScreenTest : public ::testing::Test {
  protected:
    // The journal is started before any screen can record in it. The journal screen has a
    // registration of its own beside the management screens, and the hub test needs it to open
    // Screen::Journal.
    JournalScreenTest() {
        eventJournal.start();
        management::registerScreens(console.screens, context);
        journal::registerJournalScreen(console.screens, context, eventJournal);
    }

    QDateTime now() const { return console.clock.now(); }
    // Times count back from the fixture's fixed clock, 2024-01-01 09:05:00, so 300 seconds ago is
    // 09:00:00 the same day.
    void record(qint64 secondsAgo, EventKind kind, int port, const QString& detail) {
        JournalEvent e{now().addSecs(-secondsAgo), kind, port, {}, {}, detail};
        if (port != journal::kNoPort) {
            // Port 12 becomes number 8012 and port 13 becomes 8013. Events without a port keep
            // number and name empty.
            e.number = QStringLiteral("80%1").arg(port);
            e.name = QStringLiteral("调度");
        }
        eventJournal.record(e);
    }
    // The returned pointer belongs to the fixture and is valid until the next open() or the end of
    // the test. The chooser stands in for the save dialog and is needed only by tests that export.
    journal::JournalScreen* open(journal::SavePathChooser chooser = {}) {
        auto* screen = new journal::JournalScreen(context, eventJournal, std::move(chooser));
        owned.reset(screen);
        QSignalSpy refreshed(screen, &journal::JournalScreen::refreshed);
        // The spy is attached after the constructor, so the first fill has to come later, from the
        // event loop. This is an EXPECT because a fatal assertion cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(refreshed.wait(5000));
        return screen;
    }
    static QStringList column(const journal::JournalScreen* screen, int c) {
        auto* table = screen->findChild<QTableWidget*>(QStringLiteral("GridEvents"));
        QStringList cells;
        for (int r = 0; r < table->rowCount(); ++r) cells << table->item(r, c)->text();
        return cells;
    }
    // The spy must exist before the change is made, or a refresh that comes at once would be
    // missed. A failed ASSERT here leaves this helper but not the test that called it.
    static void refreshWith(journal::JournalScreen* screen, const std::function<void()>& change) {
        QSignalSpy refreshed(screen, &journal::JournalScreen::refreshed);
        change();
        ASSERT_TRUE(refreshed.wait(5000));
    }

    // Declared first because the journal and the context below refer to it; members are destroyed
    // in reverse order, so it also goes last.
    testing_support::ConsoleFixture console;
    journal::Journal eventJournal{optionsFor(console)};
    shell::ConsoleContext context{{console.state, console.link, console.portOpener, console.names,
                                   console.settings, console.callRecords, console.install,
                                   console.sound, console.clock, console.display, eventJournal},
                                  console.screens,
                                  console.dir.path()};
    // Declared last so that the screen is destroyed before the journal and the context it was
    // built on.
    std::unique_ptr<QWidget> owned;
};

TEST_F(JournalScreenTest, ShowsTodayNewestFirstAndFiltersByKindAndPort) {
    // 25 hours back from 09:05 is 08:05 on the day before, so the default range must leave this
    // row out.
    record(25 * 3600, EventKind::LinkLost, journal::kNoPort, QStringLiteral("昨天"));
    record(300, EventKind::CallShown, 12, QStringLiteral("来电 8012"));
    record(200, EventKind::CallMissed, 13, QStringLiteral("未接 8013"));
    record(100, EventKind::AccessRefused, journal::kNoPort, QStringLiteral("密码错误"));
    auto* screen = open();
    EXPECT_EQ(column(screen, 3),
              (QStringList{QStringLiteral("密码错误"), QStringLiteral("未接 8013"),
                           QStringLiteral("来电 8012")}));
    // Row 1 is the missed call at 200 seconds. Columns 1 to 3 hold the kind, the number with the
    // name, and the detail.
    EXPECT_EQ(column(screen, 1)[1], QStringLiteral("未接来电"));
    EXPECT_EQ(column(screen, 2)[1], QStringLiteral("8013 调度"));

    auto* kind = screen->findChild<QComboBox*>(QStringLiteral("ComboKind"));
    refreshWith(screen, [&] { kind->setCurrentIndex(kind->findText(QStringLiteral("未接来电"))); });
    EXPECT_EQ(column(screen, 3), QStringList{QStringLiteral("未接 8013")});

    // Back to all kinds before the port is tried: the row wanted for 8012 is a shown call and
    // would be hidden by the missed-call filter.
    refreshWith(screen, [&] { kind->setCurrentIndex(0); });
    auto* port = screen->findChild<QLineEdit*>(QStringLiteral("TextPort"));
    port->setText(QStringLiteral("8012"));
    // A choice in a list refreshes the table by itself, while the typed port is applied here
    // through the query button.
    refreshWith(screen, [&] {
        QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("CommandQuery")),
                          Qt::LeftButton);
    });
    EXPECT_EQ(column(screen, 3), QStringList{QStringLiteral("来电 8012")});

    // Yesterday's event has no port, so a leftover 8012 would hide it. The range change below
    // picks up the emptied field without another click on the button.
    port->clear();
    auto* range = screen->findChild<QComboBox*>(QStringLiteral("ComboRange"));
    refreshWith(screen, [&] { range->setCurrentIndex(1); });  // yesterday
    EXPECT_EQ(column(screen, 3), QStringList{QStringLiteral("昨天")});
}

// A filter list takes no typed text: what the box shows is what filters, and the box is read by
// its name, not by the value a line edit inside it would hold.
TEST_F(JournalScreenTest, FilterListsAreFixedAndNamed) {
    auto* screen = open();
    const QStringList names = {QStringLiteral("时间"), QStringLiteral("类型"),
                               QStringLiteral("导出编码")};
    QStringList seen;
    // The search goes down through nested widgets too, so a list placed inside a panel is also
    // checked.
    for (QComboBox* combo : screen->findChildren<QComboBox*>()) {
        EXPECT_FALSE(combo->isEditable()) << combo->objectName().toStdString();
        EXPECT_EQ(combo->lineEdit(), nullptr);
        seen << combo->accessibleName();
    }
    for (const QString& name : names) EXPECT_TRUE(seen.contains(name)) << name.toStdString();
    auto* kind = screen->findChild<QComboBox*>(QStringLiteral("ComboKind"));
    // Counted before typing, so that an entry added by the typed text would show up.
    const int entries = kind->count();
    QTest::keyClicks(kind, QStringLiteral("alarm"));
    EXPECT_EQ(kind->count(), entries);
    EXPECT_GE(kind->findText(kind->currentText()), 0) << "the box shows one of its entries";
}

TEST_F(JournalScreenTest, FollowsNewEventsLiveWhenTheyMatch) {
    record(60, EventKind::CallShown, 12, QStringLiteral("先"));
    auto* screen = open();
    // No event loop runs between this and the check, so a matching event has to be in the table by
    // the time record() returns.
    record(0, EventKind::LinkLost, journal::kNoPort, QStringLiteral("通信中断"));
    EXPECT_EQ(column(screen, 3).value(0), QStringLiteral("通信中断"));
    auto* kind = screen->findChild<QComboBox*>(QStringLiteral("ComboKind"));
    refreshWith(screen, [&] { kind->setCurrentIndex(kind->findText(QStringLiteral("来电显示"))); });
    // The filter is now on shown calls, so neither this event nor the lost link above may appear.
    // Since live rows arrive at once, checking right away is enough to prove it.
    record(0, EventKind::LinkRestored, journal::kNoPort, QStringLiteral("不符合"));
    EXPECT_EQ(column(screen, 3), QStringList{QStringLiteral("先")});
}

// Rows of a CSV file as Python's csv module reads them, one line per row, cells joined by '|'.
QStringList pythonCsvRows(const QString& path, const char* encoding) {
    // An independent reader shows that the file is valid CSV and not just readable by the code
    // that wrote it. It needs python3 on the path.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral(
                      "import csv,sys\n"
                      "with open(sys.argv[1], newline='', encoding=sys.argv[2]) as f:\n"
                      "    for row in csv.reader(f):\n"
                      "        sys.stdout.buffer.write(('|'.join(row) + '\\n').encode('utf-8'))\n"),
                  path, QString::fromLatin1(encoding)});
    // Also false when python3 could not be started, so a missing interpreter fails the test
    // instead of giving an empty list.
    EXPECT_TRUE(python.waitForFinished(20000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QString::fromUtf8(python.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// One encoding: its position in the screen's list, the codec Python reads it with, and the bytes
// the file must begin with.
struct ExportCase {
    const char* name;
    int encodingIndex;
    const char* pythonEncoding;
    QByteArray head;
};

// The base fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class JournalExport : public JournalScreenTest, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(JournalExport, WritesTheFilteredRowsReadableBySpreadsheetTools) {
    // The comma and the quotes would split or garble the cell unless the export quotes it and
    // doubles the inner quotes.
    record(10, EventKind::CallShown, 12, QStringLiteral("来电 张三, \"经理\""));
    // A spreadsheet would calculate a cell that begins with an equals sign; the export is expected
    // to put an apostrophe in front so that it stays text.
    record(5, EventKind::SettingSent, journal::kNoPort, QStringLiteral("=1+2"));
    const QString path = QDir(console.dir.path()).filePath(QStringLiteral("导出.csv"));
    auto* screen = open([&](QWidget*, const QString&) { return path; });
    screen->findChild<QComboBox*>(QStringLiteral("ComboEncoding"))
        ->setCurrentIndex(GetParam().encodingIndex);
    QSignalSpy exported(screen, &journal::JournalScreen::exported);
    QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("CommandExport")),
                      Qt::LeftButton);
    // The export reports its end through the event loop after the click, so the file may be read
    // only once this signal has come.
    ASSERT_TRUE(exported.wait(5000));
    EXPECT_EQ(exported[0][0].value<journal::ExportResult>(), journal::ExportResult::Ok);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith(GetParam().head));
    const QStringList rows = pythonCsvRows(path, GetParam().pythonEncoding);
    // The heading line and the two events, newest first as in the table.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], QStringLiteral("时间|类型|号码|端口|名称|内容"));
    // Five seconds before 09:05:00. Number, port and name are empty for an event without a port,
    // which gives the four bars in a row.
    EXPECT_EQ(rows[1], QStringLiteral("2024-01-01 09:04:55|设置下发||||'=1+2"));
    // Port 12 is written as 13: the export counts ports from 1, the journal from 0.
    EXPECT_EQ(rows[2],
              QStringLiteral("2024-01-01 09:04:50|来电显示|8012|13|调度|来电 张三, \"经理\""));
}

// The utf-8-sig codec removes the byte order mark; with plain utf-8 it would stick to the first
// heading and the comparison would fail. The GBK file has no mark and begins directly with the
// heading's own bytes.
INSTANTIATE_TEST_SUITE_P(
    Encodings, JournalExport,
    ::testing::Values(ExportCase{"Utf8WithBom", 0, "utf-8-sig", "\xEF\xBB\xBF"},
                      ExportCase{"Gbk", 1, "gbk", "\xCA\xB1\xBC\xE4"}),  // 时间
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JournalScreenTest, ExportToAFolderThatIsNotThereSaysSoAndLeavesNoFile) {
    record(10, EventKind::Exit, journal::kNoPort, QStringLiteral("x"));
    const QString path = QDir(console.dir.path()).filePath(QStringLiteral("no/such/folder/a.csv"));
    auto* screen = open([&](QWidget*, const QString&) { return path; });
    QSignalSpy exported(screen, &journal::JournalScreen::exported);
    // Called directly instead of through the button; the failure must still arrive by the same
    // signal, and the status line must tell the user.
    screen->exportShown();
    ASSERT_TRUE(exported.wait(5000));
    EXPECT_EQ(exported[0][0].value<journal::ExportResult>(), journal::ExportResult::CannotWrite);
    EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("LabelStatus"))
                    ->text()
                    .startsWith(QStringLiteral("导出失败")));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(JournalScreenTest, EveryControlHasANameAndAnAccessibleName) {
    auto* screen = open();
    // Direct children only, since the inner parts of Qt's own widgets, such as a table's viewport,
    // are not the screen's to name.
    for (QWidget* w : screen->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_FALSE(w->objectName().isEmpty()) << w->metaObject()->className();
        // Labels are exempt, because assistive tools read a label by its text.
        EXPECT_FALSE(w->accessibleName().isEmpty() && !qobject_cast<QLabel*>(w))
            << w->objectName().toStdString();
    }
}

TEST_F(JournalScreenTest, TabLeavesTheTable) {
    auto* screen = open();
    auto* table = screen->findChild<QTableWidget*>(QStringLiteral("GridEvents"));
    ASSERT_NE(table, nullptr);
    // By default a table uses Tab to step from cell to cell, which would hold a keyboard user
    // inside it.
    EXPECT_FALSE(table->tabKeyNavigation());
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Tab);
    // The window remembers its focus widget even while it is not the active window, so this works
    // without a real desktop focus.
    EXPECT_NE(screen->window()->focusWidget(), table);
}

TEST_F(JournalScreenTest, HubOpensTheJournalAndTheLineMonitorFromItsNewButtons) {
    QWidget* hub = console.screens.showScreen(shell::Screen::SettingsHub);
    // The buttons the hub had before must still be found beside the two new ones.
    for (const char* name :
         {"Command3", "Command4", "Command5", "Command7", "Command10", "Command6", "Command11"})
        ASSERT_NE(hub->findChild<QPushButton*>(QString::fromLatin1(name)), nullptr);
    auto* journalButton = hub->findChild<QPushButton*>(QStringLiteral("CommandJournal"));
    auto* monitorButton = hub->findChild<QPushButton*>(QStringLiteral("CommandLineMonitor"));
    ASSERT_NE(journalButton, nullptr);
    ASSERT_NE(monitorButton, nullptr);
    EXPECT_EQ(journalButton->text(), QStringLiteral("事件记录"));
    EXPECT_EQ(monitorButton->text(), QStringLiteral("线路监视"));
    // Below every panel of the hub, so none of them covers it.
    for (const char* panel : {"Picture1", "Picture3", "Picture4", "Picture5"})
        EXPECT_GE(journalButton->geometry().top(),
                  hub->findChild<QWidget*>(QString::fromLatin1(panel))->geometry().bottom());
    console.screens.events.clear();
    QTest::mouseClick(journalButton, Qt::LeftButton);
    // Shows that the button leads to the screen registered by registerJournalScreen.
    EXPECT_NE(console.screens.loadedScreen(shell::Screen::Journal), nullptr);
}

// Everything journal.db and its write-ahead log hold, as bytes.
QByteArray journalBytes(const QString& dir) {
    QByteArray all;
    // The pattern also takes in the files SQLite keeps beside the database: recent rows may be in
    // the log and not yet in journal.db itself.
    QDirIterator it(dir, {QStringLiteral("journal.db*")}, QDir::Files);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly)) all += f.readAll();
    }
    return all;
}

TEST_F(JournalScreenTest, RefusedAccessIsJournaledWithoutWhatWasTyped) {
    // The password is held as three two-digit numbers, 12 34 56, so the 987654 entered below must
    // be refused.
    console.state.info.switchPassword = {12, 34, 56};
    QWidget* overview = console.screens.showScreen(shell::Screen::Overview);
    // Each digit is clicked on its own button, found by its index: 9 presses the MIMA button
    // numbered 9.
    for (QChar c : QStringLiteral("987654"))
        QTest::mouseClick(overview->findChild<QPushButton*>(
                              shell::arrayName(QStringLiteral("MIMA"), c.digitValue())),
                          Qt::LeftButton);
    QTest::mouseClick(overview->findChild<QPushButton*>(QStringLiteral("enter")), Qt::LeftButton);
    // Pushes waiting events to the database first; both the query and the byte search below depend
    // on the row being written.
    eventJournal.flush();
    const auto rows = eventJournal.queryNow({});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].kind, EventKind::AccessRefused);
    EXPECT_EQ(rows[0].detail, QStringLiteral("密码错误"));
    const QByteArray bytes = journalBytes(console.dir.path());
    // Without this check the next one would also pass when no file could be read.
    EXPECT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.contains("987654"));
}

}  // namespace
