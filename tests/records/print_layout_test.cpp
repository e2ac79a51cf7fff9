/*
 * Checks how call records are laid out as printed pages and how finished pages are sent to a
 * printer. The layout tests pass records, query conditions and a fixed time to layoutPrintRun and
 * compare the returned pages, caption and list text. The last test hands such a result to printRun
 * with a fake printer that logs its calls and fails where told, so paging is tested apart from the
 * printer's answers.
 */
#include <gtest/gtest.h>

#include "record_samples.h"
#include "records/print_layout.h"

using records::PrintedLine;
using records_test::sampleRecord;

namespace {

// A fixed time makes the time line predictable, and 9:05 shows that the hour and minute are padded
// to two digits.
const QDateTime kNow(QDate(2024, 1, 1), QTime(9, 5, 0));
const QString kTimeLine = "打印时间   2024-01-01 09:05";

// n records of 2017-07 calling from 2201, with "others" records of 2201 in 2018 after them.
QVector<store::CallRecord> matchingThenOthers(int n, int others) {
    QVector<store::CallRecord> all;
    for (int i = 0; i < n; ++i) all.push_back(sampleRecord("2201", "2300", "2017-07-03 10:00:00"));
    for (int i = 0; i < others; ++i)
        all.push_back(sampleRecord("2201", "2300", "2018-01-03 10:00:00"));
    return all;
}

// Recognises a record line by two leading blanks and the calling number 2201, so it counts
// correctly only for records calling from 2201.
int recordLines(const records::PrintedPage& page) {
    int n = 0;
    for (const auto& line : page.lines) n += line.text.startsWith("  2201") ? 1 : 0;
    return n;
}

QStringList texts(const records::PrintedPage& page) {
    QStringList t;
    for (const auto& line : page.lines) t << line.text;
    return t;
}

// recordsPerPage also sets the expected number of pages; pageEnds is read with the same index and
// needs an entry for each of them.
struct PagingCase {
    const char* name;
    int matching;
    int others;
    QVector<int> recordsPerPage;
    QVector<bool> pageEnds;  // whether the page carries the page-end time line
};

void PrintTo(const PagingCase& c, std::ostream* os) { *os << c.name; }

class PagingTable : public ::testing::TestWithParam<PagingCase> {};

TEST_P(PagingTable, FiftyRecordsAPageWithPageEndsOnFullPagesFollowedByMore) {
    const PagingCase& c = GetParam();
    const auto run =
        records::layoutPrintRun(matchingThenOthers(c.matching, c.others), {"2017", "", ""}, kNow);
    ASSERT_EQ(run.pages.size(), c.recordsPerPage.size());
    for (int p = 0; p < run.pages.size(); ++p) {
        SCOPED_TRACE(p);
        const QStringList t = texts(run.pages[p]);
        EXPECT_EQ(t[0], records::printTitle(p + 1));
        EXPECT_EQ(t[1], records::kPrintColumns);
        EXPECT_EQ(recordLines(run.pages[p]), c.recordsPerPage[p]);
        const bool last = p == run.pages.size() - 1;
        const int timeLines = static_cast<int>(t.count(kTimeLine));
        // The last page closes with a time line of its own, apart from the page-end one. Fifty
        // records that end the file give one page with one such line; with three others behind
        // them, page 1 gets the page-end line and page 2 the closing one.
        EXPECT_EQ(timeLines, (c.pageEnds[p] ? 1 : 0) + (last ? 1 : 0));
        if (last) {
            EXPECT_EQ(t.last(), "共打印了2017年 " + QString::number(c.matching) + "条通话记录");
        }
    }
    EXPECT_EQ(run.printed, c.matching);
    EXPECT_EQ(run.caption, "    打印2017年 " + QString::number(c.matching) + "条通话记录");
}

// In FiftyFollowedByOthers the three 2018 records are not printed but still bring a second page,
// with 0 records on it. NoMatch still gives one page with title, columns and a total of 0.
INSTANTIATE_TEST_SUITE_P(
    Print, PagingTable,
    ::testing::Values(PagingCase{"HundredTwenty", 120, 0, {50, 50, 20}, {true, true, false}},
                      PagingCase{"ExactlyFiftyEndingTheFile", 50, 0, {50}, {false}},
                      PagingCase{"FiftyFollowedByOthers", 50, 3, {50, 0}, {true, false}},
                      PagingCase{"NoMatch", 0, 4, {0}, {false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrintLayout, PlacesTitleColumnsRecordsAndEndInTwipsWithTheirFonts) {
    const auto r = sampleRecord("外线", "2201", "2017-07-03 10:00:00");
    const auto run = records::layoutPrintRun({r}, {"", "", ""}, kNow);
    ASSERT_EQ(run.pages.size(), 1);
    const platform::PrintFont title{14, true, false}, plain{12, false, false},
        underlined{12, false, true};
    // Heights are in twips, 20 to a point: the record stands 240 twips, or 12 points, below the
    // columns, and the time line and total follow in steps of 480. Number fields are 8 wide with a
    // Chinese character counting as two, so 外线 and 2201 both get four blanks.
    const QVector<PrintedLine> expected{
        {4000, 1000, title, " 打印话单----第1页"},
        {1800, 1520, underlined,
         " 主叫号码  \t被叫号码  \t开始时间            \t结束时间           "},
        {1800, 1760, underlined,
         "  外线    \t2201    \t2017-07-03 10:00:00 \t2017-07-03 10:00:59   "},
        {2800, 2240, plain, kTimeLine},
        {2800, 2720, plain, "共打印了1条通话记录"},
    };
    EXPECT_EQ(run.pages[0].lines, expected);
    EXPECT_EQ(run.listText, records::listLine(r));
    EXPECT_EQ(run.caption, "    打印1条通话记录");
}

TEST(PrintLayout, TotalLineCarriesTheConditionParts) {
    QVector<store::CallRecord> all = matchingThenOthers(12, 2);
    // With the 12 records of 2201 this one makes 13 in 2017-07; the two of 2018 stay out. The
    // second case types 2209 between blanks, and the total shows it without them.
    all.push_back(sampleRecord("2209", "2300", "2017-07-03 10:00:00"));
    const struct {
        records::QueryConditions typed;
        QString total;
    } cases[] = {
        {{"2017", "7", ""}, "共打印了2017年 07月 13条通话记录"},
        {{"", "", " 2209 "}, "共打印了  主叫用户2209号  1条通话记录"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total.toStdString());
        const auto run = records::layoutPrintRun(all, c.typed, kNow);
        EXPECT_EQ(run.pages.last().lines.last().text, c.total);
        // mid(4) drops the four characters 共打印了, so the caption must repeat the same conditions
        // and count after its own opening words.
        EXPECT_EQ(run.caption, "    打印" + c.total.mid(4));
    }
}

TEST(PrintLayout, EmptyFilePrintsNothing) {
    // Without any records there is not even a page, unlike a query that matches nothing in a
    // filled file.
    const auto run = records::layoutPrintRun({}, {"", "", ""}, kNow);
    EXPECT_TRUE(run.pages.isEmpty());
    EXPECT_TRUE(run.caption.isEmpty());
}

// A printer that remembers what it was asked, failing where told.
class RecordingPrinter final : public platform::PrintTarget {
  public:
    platform::PrintStatus begin() override {
        calls << "begin";
        return beginStatus;
    }
    bool newPage() override {
        calls << "newPage";
        return newPageOk;
    }
    void drawText(int, int, const platform::PrintFont&, const QString&) override { ++drawn; }
    platform::PrintStatus end() override {
        calls << "end";
        return endStatus;
    }
    platform::PrintStatus beginStatus = platform::PrintStatus::Ok;
    platform::PrintStatus endStatus = platform::PrintStatus::Ok;
    bool newPageOk = true;
    QStringList calls;
    int drawn = 0;
};

TEST(PrintRun, DrawsEveryPageAndReportsPrinterFailures) {
    // 120 records make three pages but only two newPage calls, because begin already provides the
    // first page.
    const auto run = records::layoutPrintRun(matchingThenOthers(120, 0), {}, kNow);
    int lines = 0;
    for (const auto& page : run.pages) lines += page.lines.size();
    const struct {
        const char* name;
        platform::PrintStatus begin, end;
        bool newPageOk;
        platform::PrintStatus result;
        QStringList calls;
    } cases[] = {
        {"Ok",
         platform::PrintStatus::Ok,
         platform::PrintStatus::Ok,
         true,
         platform::PrintStatus::Ok,
         {"begin", "newPage", "newPage", "end"}},
        {"NoPrinter",
         platform::PrintStatus::NoPrinter,
         platform::PrintStatus::Ok,
         true,
         platform::PrintStatus::NoPrinter,
         {"begin"}},
        {"PageFails",
         platform::PrintStatus::Ok,
         platform::PrintStatus::Ok,
         false,
         platform::PrintStatus::Failed,
         {"begin", "newPage", "end"}},
        {"JobAborted",
         platform::PrintStatus::Ok,
         platform::PrintStatus::Failed,
         true,
         platform::PrintStatus::Failed,
         {"begin", "newPage", "newPage", "end"}},
    };
    // A job that did not begin must not be ended, but one whose page fails is still ended, and the
    // result stays Failed although end answers Ok. In JobAborted the failure shows only in what
    // end returns, after all pages are drawn.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPrinter printer;
        printer.beginStatus = c.begin;
        printer.endStatus = c.end;
        printer.newPageOk = c.newPageOk;
        EXPECT_EQ(records::printRun(run, printer), c.result);
        EXPECT_EQ(printer.calls, c.calls);
        // The number of drawn lines is compared only for a full run, as a failing one may stop
        // partway.
        if (c.result == platform::PrintStatus::Ok) {
            EXPECT_EQ(printer.drawn, lines);
        }
    }
}

}  // namespace
