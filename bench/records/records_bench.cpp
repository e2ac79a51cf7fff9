// Times the call record actions on a file of 40,000 records, past the old 16-bit record limit.
// Run with QT_QPA_PLATFORM=offscreen; RECORDS_BENCH_KEEP_PDF=path keeps one print-out to look at.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include "platform/qt_printer.h"
#include "records/month_deletion.h"
#include "records/print_layout.h"
#include "records/record_query.h"

namespace {

// Above 32,767, the largest signed 16-bit number; recordBytes() takes both its loop bound and its
// reserved size from it.
constexpr int kRecords = 40000;

// 40,000 records spread over the twelve months of 2017, every seventh from an outside line.
QByteArray recordBytes() {
    QByteArray bytes;
    bytes.reserve(kRecords * store::CallRecord::kLength);
    for (int i = 0; i < kRecords; ++i) {
        // Days stop at 28 so that the date is valid in February too. Record 6 becomes 2017-07-07
        // 10:06:00. The month changes from one record to the next, so the records of one month lie
        // scattered through the whole file; July gets records 6, 18, ... 39,990, which is 3,333 of
        // them.
        const QString start = QStringLiteral("2017-%1-%2 10:%3:00")
                                  .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                  .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                  .arg(i % 60, 2, 10, QLatin1Char('0'));
        const QString calling =
            i % 7 == 0 ? QStringLiteral("外线") : QString::number(2000 + i % 400);
        bytes +=
            store::CallRecord{calling, QString::number(3000 + i % 300), start, start}.toBytes();
    }
    return bytes;
}

// file is built from dir.path(), so dir has to be declared first. The constructor closes f before
// file.open(), because bytes still in the QFile buffer would not be in the file yet.
struct RecordDir {
    RecordDir() {
        QFile f(dir.filePath(QStringLiteral("huadan.dat")));
        f.open(QIODevice::WriteOnly);
        f.write(recordBytes());
        f.close();
        file.open();
    }
    QTemporaryDir dir;
    store::CallRecordFile file{dir.path()};
};

void viewAll(benchmark::State& state) {
    RecordDir records;
    QPlainTextEdit list;
    for (auto _ : state) {
        // The file is read again in each pass, so the time covers reading, querying and filling
        // the list.
        const auto result = records::queryList(records.file.readAll(), {});
        list.setPlainText(result.listText);
        benchmark::DoNotOptimize(result.found);
    }
}
BENCHMARK(viewAll)->Unit(benchmark::kMillisecond);

void queryMonth(benchmark::State& state) {
    RecordDir records;
    QPlainTextEdit list;
    for (auto _ : state) {
        const auto result = records::queryList(records.file.readAll(), {"2017", "7", ""});
        list.setPlainText(result.listText);
        benchmark::DoNotOptimize(result.found);
    }
}
BENCHMARK(queryMonth)->Unit(benchmark::kMillisecond);

void printMonthToPdf(benchmark::State& state) {
    RecordDir records;
    const QString keep = qEnvironmentVariable("RECORDS_BENCH_KEEP_PDF");
    const QString pdf = keep.isEmpty() ? records.dir.filePath(QStringLiteral("out.pdf")) : keep;
    const QDateTime now = QDateTime::currentDateTime();
    for (auto _ : state) {
        const auto run = records::layoutPrintRun(records.file.readAll(), {"2017", "7", ""}, now);
        platform::QtPrinter printer(pdf);
        if (records::printRun(run, printer) != platform::PrintStatus::Ok)
            state.SkipWithError("printing failed");
    }
}
BENCHMARK(printMonthToPdf)->Unit(benchmark::kMillisecond);

// The same layout as in printAllToPdf but without the printer, so the difference between the two
// is the cost of producing the PDF.
void layoutAll(benchmark::State& state) {
    RecordDir records;
    const QDateTime now = QDateTime::currentDateTime();
    for (auto _ : state) {
        const auto run = records::layoutPrintRun(records.file.readAll(), {}, now);
        benchmark::DoNotOptimize(run.printed);
    }
}
BENCHMARK(layoutAll)->Unit(benchmark::kMillisecond);

void printAllToPdf(benchmark::State& state) {
    RecordDir records;
    const QString pdf = records.dir.filePath(QStringLiteral("all.pdf"));
    const QDateTime now = QDateTime::currentDateTime();
    for (auto _ : state) {
        const auto run = records::layoutPrintRun(records.file.readAll(), {}, now);
        platform::QtPrinter printer(pdf);
        if (records::printRun(run, printer) != platform::PrintStatus::Ok)
            state.SkipWithError("printing failed");
    }
}
BENCHMARK(printAllToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

void deleteMonth(benchmark::State& state) {
    const QByteArray bytes = recordBytes();
    records::PosixDeletionFileOps ops;
    for (auto _ : state) {
        // Deleting the month changes the file, so each pass needs a fresh copy; building it is
        // kept out of the time.
        state.PauseTiming();
        QTemporaryDir dir;
        {
            // The inner scope destroys f, which flushes and closes the file before it is opened
            // below.
            QFile f(dir.filePath(QStringLiteral("huadan.dat")));
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
        }
        store::CallRecordFile file(dir.path());
        file.open();
        state.ResumeTiming();
        const auto result =
            records::deleteMonth(file, QStringLiteral("2017"), QStringLiteral("7"), ops);
        if (!result.done()) state.SkipWithError("deletion failed");
    }
}
BENCHMARK(deleteMonth)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Qt reads this variable while QApplication is constructed, so it must be set before that; a
    // value given by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The benchmarks create widgets, which need a QApplication. It also takes Qt's own options out
    // of argv before the benchmark library parses the rest.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
