// The pages of a call record print-out as positioned lines, from which a printer draws them.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>
#include <functional>

#include "platform/print_target.h"
#include "record_query.h"
#include "store/call_record_file.h"

namespace records {

struct PrintedLine {
    int x = 0;
    int y = 0;
    platform::PrintFont font;
    QString text;
    bool operator==(const PrintedLine&) const = default;
};

struct PrintedPage {
    QVector<PrintedLine> lines;
};

struct PrintRun {
    QVector<PrintedPage> pages;  // empty when the file holds no record: nothing is printed
    int printed = 0;
    QString listText;  // the printed records' list lines, for the call record screen
    QString caption;   // the frame caption after printing
};

constexpr int kRecordsPerPage = 50;
constexpr int kTitleX = 4000;
constexpr int kTitleY = 1000;
constexpr int kLinesX = 1800;
constexpr int kFooterX = 2800;

// Lines follow each other by the size of their font: a Song-style face fills its em, 20 twips
// a point.
int lineHeightTwips(double points);

inline const QString kPrintColumns =
    QStringLiteral(" 主叫号码  \t被叫号码  \t开始时间            \t结束时间           ");
QString printTitle(int page);
QString printedRecordLine(const store::CallRecord& record);
QString printTimeLine(const QDateTime& now);

// Lays out the print-out of the records that meet the conditions, 50 to a page.
PrintRun layoutPrintRun(const QVector<store::CallRecord>& all, const QueryConditions& conditions,
                        const QDateTime& now);

// Draws a laid-out run on a printer: Ok, or why nothing (or not everything) was printed.
// progress (pages done, pages in all) is asked before each page; false stops the run there, ends
// the document with the pages drawn so far and gives Cancelled.
platform::PrintStatus printRun(const PrintRun& run, platform::PrintTarget& target,
                               const std::function<bool(qint64, qint64)>& progress = {});

}  // namespace records
