// "导出" and "话务统计" on the call record screen: the export of the current query or a range of
// days written on a worker, re-read by Python's csv module; the statistics window opened.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QProcess>

#include "records/export_dialog.h"
#include "screen_support.h"
#include "stats/stats_screen.h"
#include "stats/stats_screens.h"
#include "support/run_until.h"

using namespace records_test;

namespace {

// The CSV's rows as Python's csv module reads them, one line of fields joined by "|" each.
QStringList pythonRows(const QString& path) {
    QProcess python;
    // The script insists on the UTF-8 byte order mark, then reads with utf-8-sig so that the mark
    // does not stick to the first heading. newline='' leaves line endings to the csv module, as
    // quoted fields need.
    python.start("python3",
                 {"-c",
                  "import csv, sys\n"
                  "raw = open(sys.argv[1], 'rb').read()\n"
                  "assert raw.startswith(b'\\xef\\xbb\\xbf')\n"
                  "for row in csv.reader(open(sys.argv[1], newline='', encoding='utf-8-sig')):\n"
                  "    print('|'.join(row))\n",
                  path});
    // A failed assertion in the script ends Python with a non-zero code, so a missing mark also
    // comes back as this one row and fails the caller's comparison.
    if (!python.waitForFinished(30000) || python.exitCode() != 0) return {"python failed"};
    return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

class RecordExport : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        target = console.dir.filePath("export.csv");
        // The lambda reads target when it is called, so a test can still change the path after
        // SetUp.
        tools.saveFile = [this](const QString&, const QString&) { return target; };
        load({sampleRecord("2201", "2300", "2017-07-03 10:00:00"),
              sampleRecord("外线", "2201", "2017-08-03 10:00:00"),
              sampleRecord("2202", "2201", "2017-08-04 11:00:00")});
    }
    // Returns null when no dialog named daochu hangs below the screen. The click returns while the
    // dialog is open, so the test can go on to set its fields.
    records::ExportDialog* openExport() {
        QTest::mouseClick(button("Command5"), Qt::LeftButton);
        return screen->findChild<records::ExportDialog*>("daochu");
    }
    // The export ends on a worker, so tests must wait for its message before they read the file;
    // otherwise it may be missing or half written.
    bool waitForMessage() {
        return testing_support::runSteps([&] { return !prompter->messages.isEmpty(); }, 10000);
    }
    QString target;
};

TEST_F(RecordExport, ExportsTheRecordsOfTheCurrentQuery) {
    // August 2017 matches the second and third records. The last column keeps their numbers in the
    // whole file, 2 and 3, rather than counting from 1, and 10:00:00 to 10:00:59 gives 59 seconds.
    confirmDialog("Command1", "duihua1", {"2017", "8", ""});
    records::ExportDialog* dialog = openExport();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<QPushButton*>("Command1"), Qt::LeftButton);
    ASSERT_TRUE(waitForMessage());
    EXPECT_EQ(prompter->messages, QStringList{"导出|已导出2条话单。"});
    EXPECT_EQ(pythonRows(target),
              (QStringList{"主叫号码|被叫号码|开始时间|结束时间|通话时长(秒)|记录号",
                           "外线|2201|2017-08-03 10:00:00|2017-08-03 10:00:59|59|2",
                           "2202|2201|2017-08-04 11:00:00|2017-08-04 11:00:59|59|3"}));
}

TEST_F(RecordExport, ExportsAChosenRangeOfDays) {
    records::ExportDialog* dialog = openExport();
    ASSERT_NE(dialog, nullptr);
    // Index 1 switches from the current query to the range of days. Both end days count in full: 3
    // July and 3 August at 10:00 are exported and 4 August is not, so the file has a heading and 2
    // rows.
    dialog->scopeBox()->setCurrentIndex(1);
    dialog->fromBox()->setDate(QDate(2017, 7, 1));
    dialog->toBox()->setDate(QDate(2017, 8, 3));
    QTest::mouseClick(dialog->findChild<QPushButton*>("Command1"), Qt::LeftButton);
    ASSERT_TRUE(waitForMessage());
    EXPECT_EQ(prompter->messages, QStringList{"导出|已导出2条话单。"});
    EXPECT_EQ(pythonRows(target).size(), 3);
}

TEST_F(RecordExport, AnUnwritableTargetIsToldAndNoFileAppears) {
    // The parent directories do not exist, so the file cannot be created, and the user must get
    // this one message instead of a success.
    target = console.dir.filePath("no/such/dir/export.csv");
    QTest::mouseClick(openExport()->findChild<QPushButton*>("Command1"), Qt::LeftButton);
    ASSERT_TRUE(waitForMessage());
    EXPECT_EQ(prompter->messages, QStringList{"导出|导出文件无法写入，没有导出。"});
}

TEST_F(RecordExport, StatisticsIsAScreenThatGoesBackToTheCallRecords) {
    // The screen comes from the statistics module beside the test program, as in the console.
    stats::registerStatsScreen(console.screens, console.context, nullptr, tools.saveFile);
    QTest::mouseClick(button("Command6"), Qt::LeftButton);
    QWidget* statistics = console.screens.loadedScreen(shell::Screen::Statistics);
    ASSERT_NE(statistics, nullptr);
    EXPECT_TRUE(statistics->isVisible());
    EXPECT_EQ(statistics->objectName(), "huawutongji");
    EXPECT_EQ(statistics->windowTitle(), "话务统计");
    // 关闭 unloads it and shows the call records again.
    console.screens.events.clear();
    QTest::mouseClick(statistics->findChild<QPushButton*>("closeStats"), Qt::LeftButton);
    // The events were cleared before the click, so the list holds just what closing causes, and in
    // this order: the statistics unload first, then the call records show.
    EXPECT_EQ(console.screens.events, (QStringList{"unload:huawutongji", "show:fomf6"}));
    // Back to system management takes the statistics along.
    QTest::mouseClick(button("Command6"), Qt::LeftButton);
    // The screen is looked up afresh because closing unloaded the window that the earlier pointer
    // referred to.
    ASSERT_NE(console.screens.loadedScreen(shell::Screen::Statistics), nullptr);
    QTest::mouseClick(button("Command4"), Qt::LeftButton);
    EXPECT_EQ(console.screens.loadedScreen(shell::Screen::Statistics), nullptr);
}

}  // namespace

namespace {

TEST_F(ScreenTest, LongListsArriveWholeAPieceAtATime) {
    QVector<store::CallRecord> many;
    for (int i = 0; i < 3000; ++i)
        many.push_back(sampleRecord(QString::number(2000 + i % 50), "2300", "2017-07-03 10:00:00"));
    load(many);
    confirmDialog("Command1", "duihua1", {"", "", ""});
    // The expected text comes from queryList with empty conditions, matching the three empty
    // fields confirmed above, so all 3000 records belong in the list.
    const QString expected = shown(records::queryList(many, {}).listText);
    ASSERT_GT(expected.size(), 100000);             // several pieces
    EXPECT_LT(listText().size(), expected.size());  // the rest follows on later turns
    // Waiting for at least the expected length also ends when too much text arrives; the
    // comparison below then catches doubled or misplaced pieces.
    ASSERT_TRUE(
        testing_support::runSteps([&] { return listText().size() >= expected.size(); }, 20000));
    EXPECT_EQ(listText(), expected);
}

}  // namespace
