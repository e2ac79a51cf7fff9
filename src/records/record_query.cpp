/*
 * Decides which call records meet a query and turns them into text for lists, previews and
 * captions. recordFilter makes every comparison and normalises the conditions itself, so callers
 * may pass box texts as typed. queryList and monthPreview walk the records in the order given,
 * append a line for each match and count as they go.
 */
#include "record_query.h"

namespace records {

QueryConditions normalisedConditions(const QueryConditions& typed) {
    QueryConditions c = typed;
    // Start times hold two-digit months, so "7" must become "07" to match. An empty month stays
    // empty, which means no condition.
    if (c.month.size() == 1) c.month.prepend(QLatin1Char('0'));
    c.calling = c.calling.trimmed();
    return c;
}

namespace {

QString startYear(const store::CallRecord& r) { return r.start.left(4); }
// Skips "yyyy-": "2017-07-15 08:00:00" gives "07". A start too short for this gives an empty text,
// which no month condition equals.
QString startMonth(const store::CallRecord& r) { return r.start.mid(5, 2); }

}  // namespace

bool recordFilter(const QueryConditions& conditions, const store::CallRecord& record) {
    const QueryConditions c = normalisedConditions(conditions);
    if (!c.year.isEmpty() && c.year != startYear(record)) return false;
    if (!c.month.isEmpty() && c.month != startMonth(record)) return false;
    if (!c.calling.isEmpty() && c.calling != record.calling.trimmed()) return false;
    return true;
}

bool belongsToMonth(const QString& year, const QString& month, const store::CallRecord& record) {
    const QueryConditions c = normalisedConditions({year, month, {}});
    // recordFilter lets an empty condition match everything; without these two checks an empty box
    // would select records of other months too.
    return !c.year.isEmpty() && !c.month.isEmpty() && recordFilter(c, record);
}

QString listLine(const store::CallRecord& r) {
    const QChar tab = QLatin1Char('\t');
    return kLineBreak + QStringLiteral("  ") + r.calling + tab + r.called + tab + r.start + tab +
           r.end;
}

QString previewLine(const store::CallRecord& r) {
    const QString gap = QStringLiteral("     ");
    return kLineBreak + QStringLiteral("    ") + r.calling + gap + r.called + gap + r.start + gap +
           r.end;
}

QueryResult queryList(const QVector<store::CallRecord>& all, const QueryConditions& conditions) {
    const QueryConditions c = normalisedConditions(conditions);
    QueryResult result;
    result.listText = kListHeader;
    int sinceHeader = 0;
    for (const store::CallRecord& record : all) {
        if (!recordFilter(c, record)) continue;
        result.listText += listLine(record);
        ++result.found;
        // Counts matches, not records looked at. Exactly 25 matches leave a second header as the
        // last line.
        if (++sinceHeader == kRecordsPerHeader) {
            sinceHeader = 0;
            result.listText += kLineBreak + kListHeader;
        }
    }
    return result;
}

QString conditionParts(const QueryConditions& conditions) {
    QString parts;
    if (!conditions.year.isEmpty()) parts += conditions.year + QStringLiteral("年 ");
    if (!conditions.month.isEmpty()) parts += conditions.month + QStringLiteral("月 ");
    if (!conditions.calling.isEmpty())
        parts += QStringLiteral("  主叫用户") + conditions.calling + QStringLiteral("号  ");
    return parts;
}

QString querySummary(const QueryConditions& conditions, int found) {
    if (found == 0) return kNothingFound;
    // conditionParts uses the texts as they stand, so the caption shows "07月" for a typed "7" only
    // because of this step.
    const QueryConditions c = normalisedConditions(conditions);
    QString yearPart = c.year.isEmpty() ? QString() : c.year + QStringLiteral("年 ");
    // The year stays empty here because yearPart already carries it.
    QString rest = conditionParts({{}, c.month, c.calling});
    return QStringLiteral("  ") + yearPart + QLatin1Char(' ') + rest + QStringLiteral("共有") +
           QString::number(found) + QStringLiteral("条通话记录");
}

MonthPreview monthPreview(const QVector<store::CallRecord>& all, const QString& year,
                          const QString& month) {
    MonthPreview preview;
    for (const store::CallRecord& record : all) {
        if (!belongsToMonth(year, month, record)) continue;
        preview.listText += previewLine(record);
        ++preview.found;
    }
    return preview;
}

double listFontPoints(double scaleX) {
    constexpr double kPoints = 12.0;
    // The font trails the scale by a step: 1.25 gives 12 * 1.2 = 14.4 pt, and from 1.4 on it stays
    // at 16.8 pt.
    if (scaleX < 1.2) return kPoints;
    if (scaleX < 1.3) return kPoints * 1.2;
    if (scaleX < 1.4) return kPoints * 1.3;
    return kPoints * 1.4;
}

}  // namespace records
