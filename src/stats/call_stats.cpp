/*
 * Counts call records in one pass and writes the resulting figures as CSV. computeStats drops
 * unreadable records, then those outside the period or of another caller, and adds each remaining
 * one to the day, hour, total and caller figures together, so that these agree. The top lists are
 * picked after the pass. The CSV functions work from finished figures alone, and the room's
 * version wraps the single console's.
 */
#include "call_stats.h"

#include <QHash>
#include <algorithm>

#include "records/record_time.h"
#include "store/csv_writer.h"

namespace stats {

StatsPeriod periodOf(PeriodKind kind, QDate anchor, QDate rangeEnd) {
    switch (kind) {
        case PeriodKind::Day:
            return {anchor, anchor};
        case PeriodKind::Month: {
            const QDate first(anchor.year(), anchor.month(), 1);
            // One day before the first of the next month is the month's last day, leap years
            // included: for 2024-02-10 that is 2024-03-01 less one, 2024-02-29.
            return {first, first.addMonths(1).addDays(-1)};
        }
        case PeriodKind::Year:
            return {QDate(anchor.year(), 1, 1), QDate(anchor.year(), 12, 31)};
        case PeriodKind::Range:
            if (!rangeEnd.isValid()) return {anchor, anchor};
            return anchor <= rangeEnd ? StatsPeriod{anchor, rangeEnd}
                                      : StatsPeriod{rangeEnd, anchor};
    }
    return {anchor, anchor};
}

namespace {

QVector<CallerFigure> topTen(QVector<CallerFigure> all, bool byTalk) {
    auto before = [byTalk](const CallerFigure& a, const CallerFigure& b) {
        const qint64 ka = byTalk ? a.talkSeconds : a.calls;
        const qint64 kb = byTalk ? b.talkSeconds : b.calls;
        if (ka != kb) return ka > kb;
        // The number breaks ties, so the result does not depend on the hash's order, which can
        // differ from run to run.
        return a.calling < b.calling;
    };
    const int n = std::min<int>(kTopCount, all.size());
    // Only the first n places are put in order: with 200 callers n is 10, with 4 it is 4.
    std::partial_sort(all.begin(), all.begin() + n, all.end(), before);
    all.resize(n);
    return all;
}

}  // namespace

CallStats computeStats(const QVector<records::NumberedRecord>& all, const StatsQuery& query,
                       const records::JobProgress& progress) {
    CallStats stats;
    stats.period = query.period;
    const int days = query.period.days();
    // A reversed period has a negative length (from the 5th to the 1st, days() is -3). It gets no
    // day slots, and no record can pass the period test below.
    stats.callsPerDay.fill(0, std::max(days, 0));
    const QString calling = query.calling.trimmed();
    QHash<QString, CallerFigure> callers;
    const qint64 total = all.size();
    for (qint64 i = 0; i < total; ++i) {
        // Asked at records 0, 4096, 8192 and so on. A cancelled result holds partial counts and
        // empty top lists.
        if (i % 4096 == 0 && progress && !progress(i, total)) {
            stats.cancelled = true;
            return stats;
        }
        const records::NumberedRecord& r = all[i];
        const auto start = records::parseRecordTime(r.record.start);
        const auto talk = records::talkSeconds(r.record.start, r.record.end);
        // Tested before the period and the caller, so this count is the same for every query on
        // the same records.
        if (!start || !talk) {
            ++stats.unreadableRecords;
            continue;
        }
        if (start->date < query.period.from || start->date > query.period.to) continue;
        const QString number = r.record.calling.trimmed();
        if (!calling.isEmpty() && number != calling) continue;
        ++stats.calls;
        // The period test keeps the index within the slots: in a period from the 1st, a call on
        // the 3rd goes to index 2.
        ++stats.callsPerDay[static_cast<int>(query.period.from.daysTo(start->date))];
        ++stats.callsPerHour[start->hour()];
        stats.totalTalkSeconds += *talk;
        // longestRecord still at 0 marks the first counted call, so a record is named even when
        // all calls last 0 seconds. Of equally long calls the first one stays.
        if (*talk > stats.longestTalkSeconds || stats.longestRecord == 0) {
            stats.longestTalkSeconds = *talk;
            stats.longestRecord = r.number;
        }
        if (number == kOutsideLine) ++stats.outsideLineCalls;
        // The hash creates a zeroed figure the first time a number is met.
        CallerFigure& figure = callers[number];
        figure.calling = number;
        ++figure.calls;
        figure.talkSeconds += *talk;
    }
    const QVector<CallerFigure> figures(callers.begin(), callers.end());
    stats.topByCount = topTen(figures, false);
    stats.topByTalk = topTen(figures, true);
    if (progress) progress(total, total);
    return stats;
}

QString figuresCsv(const CallStats& s) {
    QString csv;
    const QString end = QStringLiteral("\r\n");
    auto line = [&](const QStringList& fields) { csv += store::csvLine(fields); };
    const QString iso = QStringLiteral("yyyy-MM-dd");
    line({QStringLiteral("统计时段"), s.period.from.toString(iso), s.period.to.toString(iso)});
    line({QStringLiteral("通话次数"), QString::number(s.calls)});
    line({QStringLiteral("总通话时长(秒)"), QString::number(s.totalTalkSeconds)});
    line({QStringLiteral("平均通话时长(秒)"), QString::number(s.averageTalkSeconds(), 'f', 1)});
    line({QStringLiteral("最长通话(秒)"), QString::number(s.longestTalkSeconds),
          QStringLiteral("记录号"), QString::number(s.longestRecord)});
    line({QStringLiteral("外线呼入次数"), QString::number(s.outsideLineCalls)});
    line({kUnreadableLabel, QString::number(s.unreadableRecords)});
    csv += end;
    line({QStringLiteral("日期"), QStringLiteral("通话次数")});
    for (int d = 0; d < s.callsPerDay.size(); ++d)
        line({s.period.from.addDays(d).toString(iso), QString::number(s.callsPerDay[d])});
    csv += end;
    line({QStringLiteral("小时"), QStringLiteral("通话次数")});
    for (int h = 0; h < 24; ++h) line({QString::number(h), QString::number(s.callsPerHour[h])});
    csv += end;
    line({QStringLiteral("主叫号码(按次数)"), QStringLiteral("通话次数"),
          QStringLiteral("通话时长(秒)")});
    for (const CallerFigure& f : s.topByCount)
        line({f.calling, QString::number(f.calls), QString::number(f.talkSeconds)});
    csv += end;
    line({QStringLiteral("主叫号码(按时长)"), QStringLiteral("通话次数"),
          QStringLiteral("通话时长(秒)")});
    for (const CallerFigure& f : s.topByTalk)
        line({f.calling, QString::number(f.calls), QString::number(f.talkSeconds)});
    return csv;
}

QString roomFiguresCsv(const CallStats& stats, const QVector<ConsoleFigure>& consoles) {
    QString csv = store::csvLine(
        {QStringLiteral("范围"), QStringLiteral("全部调度台"), QStringLiteral("同一通话只计一次")});
    csv += figuresCsv(stats);
    csv += QStringLiteral("\r\n");
    csv += store::csvLine(
        {QStringLiteral("调度台"), QStringLiteral("键盘号"), QStringLiteral("通话次数")});
    for (const ConsoleFigure& c : consoles)
        csv += store::csvLine({c.console, QString::number(c.keyboard), QString::number(c.calls)});
    return csv;
}

}  // namespace stats
