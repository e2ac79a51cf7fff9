// Statistics, CSV export and the longest stall of the screen's thread while printing, exporting
// and computing statistics, over a huadan.dat of 40,000 records spread over one year.
// Run with QT_QPA_PLATFORM=offscreen (the default here). The stall benchmarks report the
// longest gap between two turns of the event loop as the counter "stall_ms".
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include "records/call_record_screen.h"
#include "records/condition_dialog.h"
#include "records/export_dialog.h"
#include "records/record_export.h"
#include "stats/call_stats.h"
#include "stats/stats_screen.h"
#include "support/console_fixture.h"
#include "ui_stall.h"

namespace {

constexpr int kRecords = 40000;

QByteArray recordBytes() {
    QByteArray bytes;
    bytes.reserve(kRecords * store::CallRecord::kLength);
    for (int i = 0; i < kRecords; ++i) {
        // Record 30 becomes 2017-07-03 06:30:00. All dates fall in 2017, which is why a query for
        // that year must count kRecords calls.
        const QString start = QStringLiteral("2017-%1-%2 %3:%4:00")
                                  .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                  .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                  .arg(i % 24, 2, 10, QLatin1Char('0'))
                                  .arg(i % 60, 2, 10, QLatin1Char('0'));
        // The first 17 characters run up to and including the last colon, so just the seconds
        // change: 06:30:00 ends at 06:30:59. Each call lasts 59 seconds and stays within its
        // minute, so none crosses midnight.
        const QString end = start.left(17) + QStringLiteral("59");
        const QString calling =
            i % 7 == 0 ? QStringLiteral("外线") : QString::number(2000 + i % 400);
        bytes += store::CallRecord{calling, QString::number(3000 + i % 300), start, end}.toBytes();
    }
    return bytes;
}

// f is closed when the function returns, so the caller finds the whole file at the path. The file
// lives as long as the caller's dir.
QString writeRecords(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("huadan.dat"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(recordBytes());
    return path;
}

void statisticsForAYear(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = writeRecords(dir);
    const stats::StatsQuery query{stats::periodOf(stats::PeriodKind::Year, QDate(2017, 1, 1)), {}};
    for (auto _ : state) {
        // Reading the file is part of the measured time, as it is in exportAllToCsv.
        const auto records = records::readCallRecordFile(path);
        const stats::CallStats s = stats::computeStats(*records, query);
        if (s.calls != kRecords) state.SkipWithError("wrong count");
    }
}
BENCHMARK(statisticsForAYear)->Unit(benchmark::kMillisecond);

void exportAllToCsv(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = writeRecords(dir);
    const QString target = dir.filePath(QStringLiteral("out.csv"));
    for (auto _ : state) {
        const auto records = records::readCallRecordFile(path);
        const auto result = records::exportCallRecords(*records, {}, std::nullopt, target,
                                                       records::CsvEncoding::Utf8WithBom);
        // A short export would look fast, so the row count is checked in each pass.
        if (result.rows != kRecords) state.SkipWithError("wrong count");
    }
}
BENCHMARK(exportAllToCsv)->Unit(benchmark::kMillisecond);

using bench_support::longestStallMs;

// Message boxes would wait for a click: the bench answers none.
class SilentPrompter final : public records::RecordPrompter {
  public:
    void inform(const QString&, const QString&) override {}
    // Answering yes lets a job that asks first go on without a click.
    bool confirm(const QString&, const QString&) override { return true; }
};

// Drives the real records screen with its dialogs answered by code. The record file, the settings
// and the tools are all prepared before the screen is constructed, since it is given the context
// and the tools at that point.
struct ScreenBench {
    ScreenBench() {
        tools.prompter = std::make_shared<SilentPrompter>();
        QFile f(console.callRecords.path());
        // The fixture's file is closed while its content is replaced and opened again once f has
        // been closed, so that it starts from the 40,000 records.
        console.callRecords.close();
        f.open(QIODevice::WriteOnly);
        f.write(recordBytes());
        f.close();
        console.callRecords.open();
        QSettings ini(console.install.path(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("printer/pdf"),
                     console.dir.filePath(QStringLiteral("all.pdf")));
        // QSettings may hold changes in memory; sync() writes them to the file for other readers.
        ini.sync();
        // Stands in for the dialog that asks for a file name. It captures this, so the ScreenBench
        // has to stay in place while the tool is in use.
        tools.saveFile = [this](const QString&, const QString&) {
            return console.dir.filePath(QStringLiteral("out.csv"));
        };
        screen = std::make_unique<records::CallRecordScreen>(console.context, tools);
        screen->show();
    }
    // A job counts as running as long as a progress dialog with this object name exists below the
    // screen. A dialog that is merely hidden still counts.
    bool jobRunning() const {
        return screen->findChild<QProgressDialog*>(QStringLiteral("jobProgress")) != nullptr;
    }
    void click(QWidget* parent, const char* name) {
        parent->findChild<QPushButton*>(QString::fromLatin1(name))->click();
    }

    // Declared before screen and so destroyed after it, because the screen is built on
    // console.context.
    testing_support::ConsoleFixture console;
    records::CallRecordTools tools;
    std::unique_ptr<records::CallRecordScreen> screen;
};

// click() runs its handlers before it returns, so the condition dialog can be looked up right
// after the first click. The second click starts the job, and longestStallMs() then turns the
// event loop until the progress dialog is gone.
void stallWhilePrintingAll(benchmark::State& state) {
    ScreenBench bench;
    for (auto _ : state) {
        bench.click(bench.screen.get(), "Command2");
        auto* dialog =
            bench.screen->findChild<records::ConditionDialog*>(QStringLiteral("duihua2"));
        dialog->setConditions({});
        QElapsedTimer started;
        started.start();
        bench.click(dialog, "Command1");
        // The click's own handler is part of the stall.
        const double clickMs = started.nsecsElapsed() / 1e6;
        // longestStallMs() measures from its own start and can't see the click before it, so the
        // larger of the two counts: a click of 30 ms and a longest gap of 12 ms give 30.
        const double stall = std::max(clickMs, longestStallMs([&] { return !bench.jobRunning(); }));
        state.counters["stall_ms"] = stall;
    }
}
BENCHMARK(stallWhilePrintingAll)->Unit(benchmark::kMillisecond)->Iterations(1);

void stallWhileExporting(benchmark::State& state) {
    ScreenBench bench;
    for (auto _ : state) {
        bench.click(bench.screen.get(), "Command5");
        auto* dialog = bench.screen->findChild<records::ExportDialog*>(QStringLiteral("daochu"));
        QElapsedTimer started;
        started.start();
        bench.click(dialog, "Command1");
        const double clickMs = started.nsecsElapsed() / 1e6;
        const double stall = std::max(clickMs, longestStallMs([&] { return !bench.jobRunning(); }));
        state.counters["stall_ms"] = stall;
    }
}
BENCHMARK(stallWhileExporting)->Unit(benchmark::kMillisecond)->Iterations(1);

void stallWhileComputingStatistics(benchmark::State& state) {
    ScreenBench bench;
    for (auto _ : state) {
        // Made here rather than through the records screen, which takes it from the statistics
        // module: the same window, the benchmark's own copy of it.
        auto* window = new stats::StatsScreen(bench.console.callRecords.path(), QDate(2026, 12, 16),
                                              bench.console.context.scale(), bench.tools.saveFile,
                                              bench.screen.get());
        // Makes the close() at the end of the pass delete the window; otherwise it would stay
        // until its parent, the records screen, is destroyed.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        // The window is built with a date in 2026 while the records lie in 2017, so the year has
        // to be set here.
        window->setQuery(stats::PeriodKind::Year, QDate(2017, 1, 1), {}, {});
        bool finished = false;
        // Connected before the click, so a signal sent while the click is still being handled is
        // not missed; the wait below then ends at its first ping.
        QObject::connect(window, &stats::StatsScreen::finished, [&] { finished = true; });
        QElapsedTimer started;
        started.start();
        bench.click(window, "runStats");
        const double clickMs = started.nsecsElapsed() / 1e6;
        const double gap = longestStallMs([&] { return finished; });
        const double stall = std::max(clickMs, gap);
        state.counters["stall_ms"] = stall;
        window->close();
    }
}
BENCHMARK(stallWhileComputingStatistics)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
