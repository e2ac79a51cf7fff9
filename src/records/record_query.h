// The call record filter, the list and preview lines, and the summary texts of a query.
#pragma once

#include <QString>
#include <QVector>

#include "store/call_record_file.h"

namespace records {

// The three boxes of a query, print or deletion dialog, as the user typed them.
struct QueryConditions {
    QString year;
    QString month;
    QString calling;
    bool operator==(const QueryConditions&) const = default;
};

// A one-character month gets its leading "0"; the calling number loses its outer spaces. The
// dialogs write these texts back into their boxes.
QueryConditions normalisedConditions(const QueryConditions& typed);

// True when every non-empty (normalised) condition equals its part of the record: year against
// characters 1 to 4 of the start time, month against characters 6 and 7, calling number against
// the trimmed calling field.
bool recordFilter(const QueryConditions& conditions, const store::CallRecord& record);

// A record of the month to delete: year and month are both required.
bool belongsToMonth(const QString& year, const QString& month, const store::CallRecord& record);

inline const QString kListHeader =
    QStringLiteral("主叫号码  \t被叫号码  \t开始时间            \t 结束时间           ");
inline const QString kLineBreak = QStringLiteral("\r\n");

// "\r\n", two spaces, then the four fields as stored, separated by tabs.
QString listLine(const store::CallRecord& record);
// "\r\n", four spaces, then the four fields as stored, separated by five spaces.
QString previewLine(const store::CallRecord& record);

// The header line is repeated after every 25 listed records.
constexpr int kRecordsPerHeader = 25;

struct QueryResult {
    QString listText;
    int found = 0;
};

// The list of a query: the header line, the matching records' list lines, the header again
// after every 25 of them.
QueryResult queryList(const QVector<store::CallRecord>& all, const QueryConditions& conditions);

// "2017年 " + "07月 " + "  主叫用户2201号  ", each part empty for an empty box.
QString conditionParts(const QueryConditions& conditions);
// The frame caption after a query.
QString querySummary(const QueryConditions& conditions, int found);
inline const QString kNothingFound = QStringLiteral("    没有符合条件的记录    ");

struct MonthPreview {
    QString listText;
    int found = 0;
};
MonthPreview monthPreview(const QVector<store::CallRecord>& all, const QString& year,
                          const QString& month);

// Point size of the call list: 12 pt, enlarged in steps on wide screens instead of following the
// layout scale.
double listFontPoints(double scaleX);

}  // namespace records
