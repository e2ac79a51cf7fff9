// Traffic figures over a small file whose figures were worked out by hand: a table of periods,
// the month and year boundaries, records with garbage dates counted and left out.
#include <gtest/gtest.h>

#include "stats/call_stats.h"

using namespace stats;

namespace {

// Times stay text, as in a stored record, so the fixture can hold dates that no calendar has.
records::NumberedRecord rec(qint64 n, const char* calling, const char* called, const char* start,
                            const char* end) {
    return {n, {QString::fromUtf8(calling), called, start, end}};
}

// Record 4 runs over a month end, 7 to 9 cannot be placed in time.
QVector<records::NumberedRecord> fixture() {
    // Of the ten records seven can be placed in time: record 1 in 2023 and records 2, 3, 4, 5, 6
    // and 10 in 2024. Adding or changing one means working out the figures in the tests below
    // again.
    return {
        rec(1, "2201", "2300", "2023-12-31 23:50:00", "2023-12-31 23:59:59"),  // 599 s
        rec(2, "2201", "2301", "2024-01-01 00:00:10", "2024-01-01 00:02:10"),  // 120 s
        rec(3, "外线", "2201", "2024-01-01 09:15:00", "2024-01-01 09:20:00"),  // 300 s
        rec(4, "2202", "2201", "2024-01-31 23:59:00", "2024-02-01 00:01:00"),  // 120 s
        rec(5, "2202", "2203", "2024-02-01 10:00:00", "2024-02-01 10:10:00"),  // 600 s
        rec(6, "2203", "2201", "2024-02-29 10:30:00", "2024-02-29 10:30:30"),  // 30 s
        rec(7, "2201", "2202", "2024-02-30 10:00:00", "2024-02-30 10:01:00"),  // no such day
        rec(8, "2201", "2202", "\xEF\xBF\xBD\xEF\xBF\xBDxx", "????"),
        rec(9, "2201", "2202", "2024-01-05 10:00:00", "2024-01-05 09:00:00"),   // ends before
        rec(10, "外线", "2202", "2024-01-15 14:00:00", "2024-01-15 14:00:00"),  // 0 s
    };
}

// A query and the figures expected for it, with times in seconds. longestRecord is the number of
// the record holding the longest call, and 0 when the period has no calls.
struct PeriodCase {
    const char* name;
    StatsQuery query;
    int calls;
    qint64 talk;
    qint64 longest;
    qint64 longestRecord;
    int outside;
    // Callers with equal counts come in order of their number, not of their talk time: on 1
    // January 2201 and 外线 have one call each, and 2201 leads although 外线 talked longer.
    QStringList topByCount;
    QStringList topByTalk;
};

// Reduces a top list to its callers, so a comparison covers membership and order.
QStringList numbers(const QVector<CallerFigure>& top) {
    QStringList list;
    for (const CallerFigure& f : top) list << f.calling;
    return list;
}

TEST(CallStats, PeriodsGiveTheHandCountedFigures) {
    // A call belongs to the period in which it starts. January takes records 2, 3, 4 and 10, so
    // 120 + 300 + 120 + 0 = 540 seconds, with record 4 counted in full although it ends in
    // February. A reversed range gives the same figures as the ordered one. The filter " 2202 " is
    // trimmed and looks at the calling side only: records 4 and 5 give 720 seconds, while record
    // 10, which calls 2202, stays out.
    const PeriodCase cases[] = {
        {"year 2024",
         {periodOf(PeriodKind::Year, QDate(2024, 6, 1)), ""},
         6,
         1170,
         600,
         5,
         2,
         {"2202", "外线", "2201", "2203"},
         {"2202", "外线", "2201", "2203"}},
        {"year 2023",
         {periodOf(PeriodKind::Year, QDate(2023, 1, 1)), ""},
         1,
         599,
         599,
         1,
         0,
         {"2201"},
         {"2201"}},
        {"january 2024",
         {periodOf(PeriodKind::Month, QDate(2024, 1, 20)), ""},
         4,
         540,
         300,
         3,
         2,
         {"外线", "2201", "2202"},
         {"外线", "2201", "2202"}},
        {"february 2024",
         {periodOf(PeriodKind::Month, QDate(2024, 2, 29)), ""},
         2,
         630,
         600,
         5,
         0,
         {"2202", "2203"},
         {"2202", "2203"}},
        {"new year's day",
         {periodOf(PeriodKind::Day, QDate(2024, 1, 1)), ""},
         2,
         420,
         300,
         3,
         1,
         {"2201", "外线"},
         {"外线", "2201"}},
        {"over the year end",
         {periodOf(PeriodKind::Range, QDate(2023, 12, 31), QDate(2024, 1, 1)), ""},
         3,
         1019,
         599,
         1,
         1,
         {"2201", "外线"},
         {"2201", "外线"}},
        {"reversed range",
         {periodOf(PeriodKind::Range, QDate(2024, 1, 1), QDate(2023, 12, 31)), ""},
         3,
         1019,
         599,
         1,
         1,
         {"2201", "外线"},
         {"2201", "外线"}},
        {"one calling number",
         {periodOf(PeriodKind::Year, QDate(2024, 1, 1)), " 2202 "},
         2,
         720,
         600,
         5,
         0,
         {"2202"},
         {"2202"}},
        {"outside lines only",
         {periodOf(PeriodKind::Year, QDate(2024, 1, 1)), "外线"},
         2,
         300,
         300,
         3,
         2,
         {"外线"},
         {"外线"}},
        {"nothing in the period",
         {periodOf(PeriodKind::Month, QDate(2024, 3, 1)), ""},
         0,
         0,
         0,
         0,
         0,
         {},
         {}},
    };
    const auto records = fixture();
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CallStats s = computeStats(records, c.query);
        EXPECT_EQ(s.calls, c.calls);
        EXPECT_EQ(s.totalTalkSeconds, c.talk);
        EXPECT_EQ(s.longestTalkSeconds, c.longest);
        EXPECT_EQ(s.longestRecord, c.longestRecord);
        EXPECT_EQ(s.outsideLineCalls, c.outside);
        EXPECT_EQ(numbers(s.topByCount), c.topByCount);
        EXPECT_EQ(numbers(s.topByTalk), c.topByTalk);
        // Three for every query, even for the one limited to 2202 while records 7 to 9 come from
        // 2201. A record without a usable time belongs to no period, so it is counted before
        // period and number are applied.
        EXPECT_EQ(s.unreadableRecords, 3);
        // Days and hours are two splits of the same calls. Each must add up to the total, or a
        // call was lost or counted twice.
        int perDay = 0;
        for (int n : s.callsPerDay) perDay += n;
        int perHour = 0;
        for (int n : s.callsPerHour) perHour += n;
        EXPECT_EQ(perDay, c.calls);
        EXPECT_EQ(perHour, c.calls);
        // Days without calls keep a slot, so an index is always the distance from the first day of
        // the period.
        EXPECT_EQ(s.callsPerDay.size(), c.query.period.days());
    }
}

TEST(CallStats, DaysAndHoursFallWhereTheCallsStarted) {
    const CallStats year =
        computeStats(fixture(), {periodOf(PeriodKind::Year, QDate(2024, 1, 1)), ""});
    // Stops the test here if the list is short, before the fixed indexes below read past its end.
    ASSERT_EQ(year.callsPerDay.size(), 366);  // a leap year
    EXPECT_EQ(year.callsPerDay[0], 2);        // 1 January
    EXPECT_EQ(year.callsPerDay[30], 1);       // 31 January, though it ended in February
    EXPECT_EQ(year.callsPerDay[31], 1);       // 1 February
    EXPECT_EQ(year.callsPerDay[59], 1);       // 29 February
    // Indexed by the hour of the start: record 2 at 0, record 3 at 9, records 5 and 6 at 10,
    // record 10 at 14 and record 4 at 23.
    const std::array<int, 24> hours = {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0,
                                       0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(year.callsPerHour, hours);
    // 1170 seconds over 6 calls; the call of 0 seconds counts in the divisor.
    EXPECT_DOUBLE_EQ(year.averageTalkSeconds(), 195.0);
    EXPECT_EQ(year.topByCount[0], (CallerFigure{"2202", 2, 720}));
    // Both ends of a period are inclusive, so the month ends on its own last day, here the 28th.
    EXPECT_EQ(periodOf(PeriodKind::Month, QDate(2023, 2, 10)),
              (StatsPeriod{QDate(2023, 2, 1), QDate(2023, 2, 28)}));
}

TEST(CallStats, TopListsKeepTheTenBusiest) {
    QVector<records::NumberedRecord> many;
    // Caller 3000 + c makes c + 1 calls of 15 - c seconds each, so the most frequent callers are
    // not the ones who talk longest and the two lists must differ. The end time is padded to two
    // digits: c = 7 ends at 10:00:08.
    for (int caller = 0; caller < 15; ++caller)
        for (int call = 0; call <= caller; ++call)
            many.push_back(
                {many.size() + 1,
                 {QString::number(3000 + caller), "2201", "2024-05-05 10:00:00",
                  QStringLiteral("2024-05-05 10:00:%1").arg(15 - caller, 2, 10, QChar('0'))}});
    const CallStats s = computeStats(many, {periodOf(PeriodKind::Day, QDate(2024, 5, 5)), ""});
    ASSERT_EQ(s.topByCount.size(), 10);
    // Fifteen calls of one second each. The ten highest counts run from 3014 down to 3005.
    EXPECT_EQ(s.topByCount.front(), (CallerFigure{"3014", 15, 15}));
    EXPECT_EQ(s.topByCount.back().calling, "3005");
    // Caller 3007 has 8 * 8 = 64 seconds. 3006 and 3008 both have 63, and the lower number goes
    // first.
    ASSERT_EQ(s.topByTalk.size(), 10);
    // caller c talks (c + 1) * (15 - c) seconds: most for c = 7, then 6 and 8.
    EXPECT_EQ(numbers(s.topByTalk).mid(0, 3), (QStringList{"3007", "3006", "3008"}));
}

TEST(CallStats, AFileOfGarbageIsCountedNeverCrashes) {
    QVector<records::NumberedRecord> garbage;
    const char raw[] = "\xFF\x00\x81\x40 9999-99-99 99:99:99 \x80\x80";
    // The length is passed because the text holds a zero byte, at which a plain C string would
    // end. The - 1 leaves out only the terminator.
    const QByteArray noise(raw, sizeof raw - 1);
    for (int i = 0; i < 200; ++i) {
        QByteArray bytes(56, '\0');
        // Each record starts 7 bytes further into the 27 bytes of noise and wraps around. As 7 and
        // 27 share no factor, 27 records in a row meet the field borders at every possible offset.
        for (int b = 0; b < 56; ++b) bytes[b] = noise[(i * 7 + b) % noise.size()];
        garbage.push_back({i + 1, store::CallRecord::fromBytes(bytes)});
    }
    const CallStats s = computeStats(garbage, {periodOf(PeriodKind::Year, QDate(2024, 1, 1)), ""});
    EXPECT_EQ(s.unreadableRecords, 200);
    EXPECT_EQ(s.calls, 0);
    EXPECT_TRUE(figuresCsv(s).contains(kUnreadableLabel + ",200"));
}

// The callback returns false on its first call, since 1 < 1 does not hold, and that must set the
// cancelled flag. The figures gathered so far are not checked.
TEST(CallStats, CancelStopsEarly) {
    int calls = 0;
    const CallStats s = computeStats(fixture(), {periodOf(PeriodKind::Year, QDate(2024, 1, 1)), ""},
                                     [&](qint64, qint64) { return ++calls < 1; });
    EXPECT_TRUE(s.cancelled);
}

TEST(CallStats, FiguresCsvCarriesTotalsDaysHoursAndTopLists) {
    const CallStats s =
        computeStats(fixture(), {periodOf(PeriodKind::Month, QDate(2024, 2, 1)), ""});
    // Rows end in CR LF. The first five have fixed places and are checked by index; the day, hour
    // and caller rows only have to be present.
    const QStringList lines = figuresCsv(s).split("\r\n");
    EXPECT_EQ(lines[0], "统计时段,2024-02-01,2024-02-29");
    EXPECT_EQ(lines[1], "通话次数,2");
    EXPECT_EQ(lines[2], "总通话时长(秒),630");
    // 630 seconds over 2 calls, written with one decimal.
    EXPECT_EQ(lines[3], "平均通话时长(秒),315.0");
    EXPECT_EQ(lines[4], "最长通话(秒),600,记录号,5");
    EXPECT_TRUE(lines.contains("2024-02-29,1"));
    // An hour row: both February calls began between 10:00 and 11:00.
    EXPECT_TRUE(lines.contains("10,2"));
    // A caller row holds the number, its calls and its seconds.
    EXPECT_TRUE(lines.contains("2202,1,600"));
}

}  // namespace
