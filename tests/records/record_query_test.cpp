/*
 * Runs the call record search directly on records in memory, without a screen. A table of cases
 * goes through queryList and querySummary together: the number found by the first goes into the
 * caption made by the second. Separate tests cover the tidying of typed conditions, the repeated
 * header, the month preview and the font size. Expected lists are put together with listLine and
 * previewLine, whose exact text is fixed by a test of its own.
 */
#include <gtest/gtest.h>

#include "record_samples.h"
#include "records/record_query.h"

using records::QueryConditions;
using records_test::sampleRecord;

namespace {

const QVector<store::CallRecord>& queryRecords() {
    // The cases name records by this order, counted from 1: records 1, 2 and 4 are of 2017,
    // records 1, 3 and 4 of a July, and records 1 and 4 are calls from 2201.
    static const QVector<store::CallRecord> records{
        sampleRecord("2201", "2202", "2017-07-03 10:00:00"),
        sampleRecord("2202", "2201", "2017-08-04 11:00:00"),
        sampleRecord("外线", "2201", "2018-07-05 12:00:00"),
        sampleRecord("2201", "2203", "2017-07-21 13:00:00"),
    };
    return records;
}

struct QueryCase {
    const char* name;
    QueryConditions typed;
    QVector<int> listed;  // record numbers from 1
    QString caption;
};

// googletest prints the parameter of a failing case with this; without it the struct would show as
// raw bytes.
void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }

class QueryTable : public ::testing::TestWithParam<QueryCase> {};

TEST_P(QueryTable, ListsMatchingRecordsUnderHeaderAndSummarises) {
    const QueryCase& c = GetParam();
    const auto result = records::queryList(queryRecords(), c.typed);

    QString expected = records::kListHeader;
    // n counts from 1, hence the - 1. A case with no matches expects the header alone.
    for (int n : c.listed) expected += records::listLine(queryRecords()[n - 1]);
    EXPECT_EQ(result.listText, expected);
    EXPECT_EQ(result.found, c.listed.size());
    EXPECT_EQ(records::querySummary(c.typed, result.found), c.caption);
}

// An empty condition matches every record, and filled ones must hold together. The month "7"
// becomes "07", but "7 " has two characters and stays as typed, so it finds nothing. The calling
// number is trimmed and then compared whole, so "220" does not find 2201. The names become test
// names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Query, QueryTable,
    ::testing::Values(
        QueryCase{"YearOnly", {"2017", "", ""}, {1, 2, 4}, "  2017年  共有3条通话记录"},
        QueryCase{
            "YearAndOneDigitMonth", {"2017", "7", ""}, {1, 4}, "  2017年  07月 共有2条通话记录"},
        QueryCase{"MonthOfEveryYear", {"", "07", ""}, {1, 3, 4}, "   07月 共有3条通话记录"},
        QueryCase{"CallingWithSpacesAround",
                  {"", "", "  2201 "},
                  {1, 4},
                  "     主叫用户2201号  共有2条通话记录"},
        QueryCase{"OutsideLine", {"", "", "外线"}, {3}, "     主叫用户外线号  共有1条通话记录"},
        QueryCase{"AllEmptyListsEverything", {"", "", ""}, {1, 2, 3, 4}, "   共有4条通话记录"},
        QueryCase{"NoMatch", {"2019", "", ""}, {}, "    没有符合条件的记录    "},
        QueryCase{"ShortYearMatchesNothing", {"17", "", ""}, {}, "    没有符合条件的记录    "},
        QueryCase{"CallingIsNotAPrefix", {"", "", "220"}, {}, "    没有符合条件的记录    "},
        QueryCase{
            "MonthWithSpaceMatchesNothing", {"", "7 ", ""}, {}, "    没有符合条件的记录    "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QueryConditions, OneDigitMonthGetsLeadingZeroAndCallingIsTrimmed) {
    const QueryConditions c = records::normalisedConditions({"2017", "7", " 2201  "});
    EXPECT_EQ(c, (QueryConditions{"2017", "07", "2201"}));
    EXPECT_EQ(records::normalisedConditions({"2017", "12", ""}).month, "12");
}

TEST(QueryList, RepeatsHeaderAfterEvery25ListedRecords) {
    const struct {
        int matches;
        QVector<int> headerLines;  // 0-based line numbers
    } cases[] = {{0, {0}}, {24, {0}}, {25, {0, 26}}, {60, {0, 26, 52}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.matches);
        QVector<store::CallRecord> all;
        // Each match is followed by a record that does not match, so counting records looked at,
        // not listed, would put the headers in the wrong places.
        for (int i = 0; i < c.matches; ++i) {
            all.push_back(sampleRecord("2201", "2202", "2017-07-03 10:00:00"));
            all.push_back(sampleRecord("2209", "2202", "2017-07-03 10:00:00"));  // filtered out
        }
        const auto result = records::queryList(all, {"", "", "2201"});
        const QStringList lines = result.listText.split("\r\n");
        QVector<int> headers;
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i] == records::kListHeader) headers.push_back(i);
        EXPECT_EQ(headers, c.headerLines);
        EXPECT_EQ(lines.size(), 1 + c.matches + c.matches / 25);
    }
}

TEST(ListLine, ShowsFieldsAsStoredBetweenTabs) {
    const auto r = sampleRecord("外线", "2201", "2017-07-03 10:00:00");
    // The line break comes first, so a line can be appended straight to the header or to the line
    // before it.
    EXPECT_EQ(records::listLine(r),
              "\r\n  外线    \t2201    \t2017-07-03 10:00:00 \t2017-07-03 10:00:59 ");
    EXPECT_EQ(records::previewLine(r),
              "\r\n    外线         2201         2017-07-03 10:00:00      2017-07-03 10:00:59 ");
    EXPECT_EQ(records::kListHeader,
              "主叫号码  \t被叫号码  \t开始时间            \t 结束时间           ");
}

TEST(MonthPreview, NeedsYearAndMonthAndListsPreviewLines) {
    const auto preview = records::monthPreview(queryRecords(), "2017", "7");
    EXPECT_EQ(preview.found, 2);
    EXPECT_EQ(preview.listText,
              records::previewLine(queryRecords()[0]) + records::previewLine(queryRecords()[3]));
    // Here an empty year or month finds nothing, whereas in queryList an empty condition leaves
    // the records unfiltered.
    EXPECT_EQ(records::monthPreview(queryRecords(), "2017", "").found, 0);
    EXPECT_EQ(records::monthPreview(queryRecords(), "", "07").found, 0);
}

TEST(ListFont, StaysTwelvePointOrGrowsInStepsWithWidth) {
    // The size is 12 points times the step reached, not times the scale itself: 1.29 is still on
    // step 1.2 and gives 14.4. Below 1.2 it stays at 12, and from 1.4 on it stays at 16.8.
    const struct {
        double scaleX;
        double points;
    } cases[] = {{0.8, 12.0}, {1.19, 12.0}, {1.2, 14.4}, {1.29, 14.4},
                 {1.3, 15.6}, {1.39, 15.6}, {1.4, 16.8}, {2.5, 16.8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scaleX);
        EXPECT_DOUBLE_EQ(records::listFontPoints(c.scaleX), c.points);
    }
}

}  // namespace
