/*
 * Turns call records into pages of positioned lines and then draws those pages on a printer.
 * layoutPrintRun() filters the records and fills a PrintRun through PageWriter without touching a
 * printer; printRun() later replays the stored lines and decides nothing about their content. The
 * same pass collects the list text and caption, so they cover exactly the records laid out.
 */
#include "print_layout.h"

#include <cmath>

namespace records {

namespace {

constexpr platform::PrintFont kTitleFont{14.0, true, false};
constexpr platform::PrintFont kPlainFont{12.0, false, false};
constexpr platform::PrintFont kUnderlinedFont{12.0, false, true};

// Places lines one below the other on the current page.
class PageWriter {
  public:
    explicit PageWriter(PrintRun& run) : run_(run) {}

    // Must come before any add(), which writes to the last page. The title stands at 1000, the
    // column heads at 1000 + 280 + 240 = 1520 and the first record at 1760.
    void startPage(int number) {
        run_.pages.push_back({});
        y_ = kTitleY;
        add(kTitleX, kTitleFont, printTitle(number));
        skip(kPlainFont);
        add(kLinesX, kUnderlinedFont, kPrintColumns);
    }
    void add(int x, const platform::PrintFont& font, const QString& text) {
        run_.pages.back().lines.push_back({x, y_, font, text});
        skip(font);
    }
    void skip(const platform::PrintFont& font) { y_ += lineHeightTwips(font.points); }

  private:
    PrintRun& run_;
    int y_ = kTitleY;
};

}  // namespace

int lineHeightTwips(double points) { return static_cast<int>(std::lround(points * 20.0)); }

QString printTitle(int page) {
    return QStringLiteral(" 打印话单----第") + QString::number(page) + QStringLiteral("页");
}

QString printedRecordLine(const store::CallRecord& r) {
    const QChar tab = QLatin1Char('\t');
    return QStringLiteral("  ") + r.calling + tab + r.called + tab + r.start + tab + r.end +
           QStringLiteral("  ");
}

QString printTimeLine(const QDateTime& now) {
    return QStringLiteral("打印时间   ") + now.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
}

PrintRun layoutPrintRun(const QVector<store::CallRecord>& all, const QueryConditions& conditions,
                        const QDateTime& now) {
    PrintRun run;
    // An empty input gives no pages at all, whereas records of which none match still give one
    // page with the heads and a count of 0.
    if (all.isEmpty()) return run;
    const QueryConditions c = normalisedConditions(conditions);
    PageWriter writer(run);
    qsizetype next = 0;
    for (int page = 1;; ++page) {
        writer.startPage(page);
        int onPage = 0;
        // next runs on across pages and also counts records that are filtered out; onPage counts
        // only printed ones.
        while (onPage < kRecordsPerPage && next < all.size()) {
            const store::CallRecord& record = all[next++];
            if (!recordFilter(c, record)) continue;
            writer.add(kLinesX, kUnderlinedFont, printedRecordLine(record));
            run.listText += listLine(record);
            ++run.printed;
            ++onPage;
        }
        // The last page leaves the loop before the footer, because its footer also carries the
        // total. With 120 matching records the pages hold 50, 50 and 20; with exactly 50 and
        // nothing left to read there is no second page.
        if (onPage < kRecordsPerPage || next >= all.size()) break;
        writer.skip(kPlainFont);
        writer.add(kFooterX, kPlainFont, printTimeLine(now));
    }
    writer.skip(kPlainFont);
    writer.add(kFooterX, kPlainFont, printTimeLine(now));
    writer.skip(kPlainFont);
    const QString parts = conditionParts(c);
    writer.add(kFooterX, kPlainFont,
               QStringLiteral("共打印了") + parts + QString::number(run.printed) +
                   QStringLiteral("条通话记录"));
    run.caption = QStringLiteral("    打印") + parts + QString::number(run.printed) +
                  QStringLiteral("条通话记录");
    return run;
}

platform::PrintStatus printRun(const PrintRun& run, platform::PrintTarget& target,
                               const std::function<bool(qint64, qint64)>& progress) {
    if (run.pages.isEmpty()) return platform::PrintStatus::Ok;
    // When begin() fails, end() is not called; every later exit calls it.
    if (const auto status = target.begin(); status != platform::PrintStatus::Ok) return status;
    for (qsizetype p = 0; p < run.pages.size(); ++p) {
        // Asked before newPage(), so a cancelled run does not start a page it will not fill.
        if (progress && !progress(p, run.pages.size())) {
            target.end();
            return platform::PrintStatus::Cancelled;
        }
        // The first page needs no newPage() call; only the later ones ask for it.
        if (p > 0 && !target.newPage()) {
            target.end();
            return platform::PrintStatus::Failed;
        }
        for (const PrintedLine& line : run.pages[p].lines)
            target.drawText(line.x, line.y, line.font, line.text);
    }
    return target.end();
}

}  // namespace records
