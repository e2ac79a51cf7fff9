// 话务统计 as a real window: figures computed on a worker from a huadan.dat file, the charts
// filled, unreadable records reported, the charts saved as PNG and the figures as CSV.
#include <gtest/gtest.h>

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "stats/stats_screen.h"
#include "store/call_record_file.h"

namespace {

// Goes through CallRecord::toBytes, so the test file follows the record layout the store itself
// writes. The called number is fixed, as the figures checked here go by the calling one.
QByteArray recordBytes(const char* calling, const char* start, const char* end) {
    return store::CallRecord{QString::fromUtf8(calling), "2201", start, end}.toBytes();
}

// Runs a shown StatsScreen over a small record file in a temporary directory. SetUp writes the
// file and opens the screen, runAndWait() presses the button and waits for the worker, and the
// tests then read the figures, labels and charts through object names, which are thus part of what
// the tests rely on.
class StatsScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QFile file(dir.filePath("huadan.dat"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(recordBytes("2202", "2024-02-01 10:00:00", "2024-02-01 10:10:00"));
        file.write(recordBytes("外线", "2024-02-03 10:20:00", "2024-02-03 10:21:00"));
        file.write(recordBytes("2203", "2024-02-03 15:00:00", "2024-02-03 15:00:30"));
        file.write(recordBytes("2203", "9999-99-99 99:99:99", "2024-02-03 15:00:30"));
        // Closing writes out the buffered bytes before a screen is opened over the file.
        file.close();
        // The date stands for today and makes February 2024 the month first offered. The callback
        // takes the place of a file dialog: it accepts the suggested name and puts it in the
        // temporary directory.
        screen = std::make_unique<stats::StatsScreen>(
            dir.filePath("huadan.dat"), QDate(2024, 2, 20), shell::Scale{1.0, 1.0},
            [this](const QString&, const QString& suggested) { return dir.filePath(suggested); });
        screen->show();
    }
    // The spy exists before the click, so a run that finishes during the click is still seen. The
    // count is looked at first because wait() only notices signals that arrive after it starts.
    // Gives false after ten seconds without a result.
    bool runAndWait() {
        QSignalSpy finished(screen.get(), &stats::StatsScreen::finished);
        QTest::mouseClick(screen->findChild<QPushButton*>("runStats"), Qt::LeftButton);
        return finished.count() > 0 || finished.wait(10000);
    }
    // Reads the heights of the first bar set. A missing chart or one without series gives an empty
    // list, so the caller's comparison fails with a message and no null pointer is followed.
    QVector<qreal> bars(const char* chart) const {
        auto* view = screen->findChild<QChartView*>(chart);
        QVector<qreal> values;
        if (!view || view->chart()->series().isEmpty()) return values;
        auto* series = qobject_cast<QAbstractBarSeries*>(view->chart()->series().front());
        for (int i = 0; i < series->barSets().front()->count(); ++i)
            values << series->barSets().front()->at(i);
        return values;
    }

    // Declared before the screen and so destroyed after it: the directory outlives the screen that
    // works in it.
    QTemporaryDir dir;
    std::unique_ptr<stats::StatsScreen> screen;
};

TEST_F(StatsScreenTest, PeriodIsAFixedListReadByItsName) {
    auto* kind = screen->findChild<QComboBox*>("periodKind");
    ASSERT_NE(kind, nullptr);
    EXPECT_FALSE(kind->isEditable());
    EXPECT_EQ(kind->accessibleName(), "统计时段");
    // Keys typed at a fixed list may move the selection but must not add an entry. The current
    // text has to remain one of the four.
    QTest::keyClicks(kind, QStringLiteral("q4"));
    EXPECT_EQ(kind->count(), 4) << "typed text is no fifth choice";
    EXPECT_GE(kind->findText(kind->currentText()), 0);
}

// Runs with the untouched defaults, so it also checks that the screen starts on the month of the
// date it was given.
TEST_F(StatsScreenTest, ThisMonthShowsChartsTotalsAndUnreadableRecords) {
    ASSERT_TRUE(runAndWait());
    EXPECT_EQ(screen->shown().calls, 3);
    EXPECT_EQ(screen->messageText(), "无法读取的话单：1 条");
    const QString totals = screen->findChild<QLabel*>("totals")->text();
    EXPECT_TRUE(totals.contains("通话 3 次")) << totals.toStdString();
    EXPECT_TRUE(totals.contains("外线 1 次"));
    EXPECT_TRUE(totals.contains("最长 0:10:00"));

    const QVector<qreal> days = bars("perDayChart");
    // One bar for each day of February 2024, empty days included. Index 0 is the 1st and index 2
    // is the 3rd, which has two readable calls.
    ASSERT_EQ(days.size(), 29);
    EXPECT_EQ(days[0], 1);
    EXPECT_EQ(days[2], 2);
    const QVector<qreal> hours = bars("perHourChart");
    ASSERT_EQ(hours.size(), 24);
    // The calls at 10:00 and 10:20 share this bar although they fall on different days.
    EXPECT_EQ(hours[10], 2);
    EXPECT_EQ(hours[15], 1);
    // The unreadable record of 2203 is left out of its count.
    EXPECT_EQ(bars("topCountChart"), (QVector<qreal>{1, 1, 1}));
    // Looks at each direct child, so a widget added later without an object name or an accessible
    // name fails here.
    for (QWidget* w : screen->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_FALSE(w->objectName().isEmpty()) << w->metaObject()->className();
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    }
}

TEST_F(StatsScreenTest, ChartsAndFiguresAreSaved) {
    ASSERT_TRUE(runAndWait());
    // The picture is read straight after the click, so saving has to be complete when the click
    // returns. The same goes for the figures below.
    QTest::mouseClick(screen->findChild<QPushButton*>("saveCharts"), Qt::LeftButton);
    const QImage picture(dir.filePath("话务统计.png"));
    EXPECT_FALSE(picture.isNull());
    EXPECT_GT(picture.width(), 100);
    QTest::mouseClick(screen->findChild<QPushButton*>("saveFigures"), Qt::LeftButton);
    QFile csv(dir.filePath("话务统计.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding of the
    // Chinese labels.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(QString::fromUtf8(bytes).contains("通话次数,3"));
    EXPECT_EQ(screen->messageText(), "数据已保存");
}

TEST_F(StatsScreenTest, ACallingNumberAndARangeNarrowTheFigures) {
    // The dates are given in the wrong order and must come back ordered. Of the two readable calls
    // on 3 February the number leaves only the one from 2203.
    screen->setQuery(stats::PeriodKind::Range, QDate(2024, 2, 3), QDate(2024, 2, 2), "2203");
    ASSERT_TRUE(runAndWait());
    EXPECT_EQ(screen->shown().calls, 1);
    EXPECT_EQ(screen->shown().period, (stats::StatsPeriod{QDate(2024, 2, 2), QDate(2024, 2, 3)}));
}

TEST_F(StatsScreenTest, AMissingFileGivesNoFiguresAndNoCrash) {
    // The file goes after the screen was opened. The run must still signal that it finished, or
    // runAndWait() fails, and saving must still write a file for a result without calls.
    QFile::remove(dir.filePath("huadan.dat"));
    ASSERT_TRUE(runAndWait());
    EXPECT_EQ(screen->shown().calls, 0);
    QTest::mouseClick(screen->findChild<QPushButton*>("saveFigures"), Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(dir.filePath("话务统计.csv")));
}

// At 1024x768 the two top-ten charts name every caller whole, not "…": sixty callers 8000-8059,
// the busiest with the most calls and the longest talk.
TEST_F(StatsScreenTest, TopTenChartsShowEveryCallersNumberWhole) {
    QFile file(dir.filePath("huadan.dat"));
    // WriteOnly empties the file, so the records from SetUp are gone. The screen is already open
    // at this point, so the run has to read the file afresh.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A caller makes caller % 20 + 1 calls of five minutes, so count and talk time rank the
    // callers alike: 8019, 8039 and 8059 lead with 20 calls, or 6000 seconds, each.
    for (int caller = 0; caller < 60; ++caller)
        for (int n = 0; n <= caller % 20; ++n)
            file.write(recordBytes(QByteArray::number(8000 + caller).constData(),
                                   "2024-02-05 10:00:00", "2024-02-05 10:05:00"));
    file.close();
    ASSERT_TRUE(runAndWait());
    for (const char* name : {"topCountChart", "topTalkChart"}) {
        SCOPED_TRACE(name);
        auto* view = screen->findChild<QChartView*>(name);
        ASSERT_NE(view, nullptr);
        QCoreApplication::processEvents();
        view->grab();  // lays the chart out as drawn
        QStringList shown;
        // Axis labels are text items in the chart's scene. A label cut short holds the shortened
        // text, so it would not equal the full number.
        for (QGraphicsItem* item : view->scene()->items())
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item)) shown << text->toPlainText();
        // Three callers each with 20, 19 and 18 calls fill nine places for certain. The tenth goes
        // to one of three callers tied at 17 and is left unchecked.
        for (int caller : {8019, 8039, 8059, 8018, 8038, 8058, 8017, 8037, 8057})
            EXPECT_TRUE(shown.contains(QString::number(caller)))
                << caller << " among " << shown.join(u',').toStdString();
    }
}

}  // namespace
