// The journal's costs: taking an event on the user-interface thread, writing events to disk, the
// worst stall of the user-interface thread while 1,000 events a second are journaled, and a
// filtered query (one day, one port) over 1,000,000 events.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include "journal/journal.h"
#include "journal/journal_store.h"

namespace {

using journal::EventKind;
using journal::JournalEvent;

const QDateTime kStart(QDate(2024, 1, 1), QTime(0, 0));

JournalEvent sampleEvent(qint64 i, qint64 spacingMs = 1000) {
    return {kStart.addMSecs(i * spacingMs),
            EventKind::CallShown,
            static_cast<int>(i % 480),
            QStringLiteral("80%1").arg(i % 480, 3, 10, QLatin1Char('0')),
            QStringLiteral("调度室"),
            QStringLiteral("来电 8012 张三")};
}

journal::JournalOptions optionsIn(const QTemporaryDir& dir) {
    journal::JournalOptions options;
    options.dataDir = dir.path();
    options.now = [] { return kStart; };
    return options;
}

// What record() costs the caller: a copy into the queue under a lock.
void BM_RecordOnCallerThread(benchmark::State& state) {
    QTemporaryDir dir;
    journal::Journal journal(optionsIn(dir));
    journal.start();
    qint64 i = 0;
    for (auto _ : state) journal.record(sampleEvent(i++));
    journal.flush();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordOnCallerThread);

// Disk cost per event, in batches of the given size, each batch one transaction.
void BM_StoreAppendPerEvent(benchmark::State& state) {
    QTemporaryDir dir;
    journal::JournalStore store(QDir(dir.path()).filePath(QStringLiteral("journal.db")),
                                QStringLiteral("bench-append"));
    store.open();
    const int batchSize = static_cast<int>(state.range(0));
    qint64 i = 0;
    for (auto _ : state) {
        QVector<JournalEvent> batch;
        for (int k = 0; k < batchSize; ++k) batch << sampleEvent(i++);
        store.append(batch);
    }
    state.SetItemsProcessed(state.iterations() * batchSize);
}
BENCHMARK(BM_StoreAppendPerEvent)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

// 1,000 events a second from a 1 ms timer on this (the user-interface) thread for two seconds,
// while the worker writes them: the longest record() call and the longest gap between ticks.
void BM_UiStallAtThousandEventsPerSecond(benchmark::State& state) {
    QTemporaryDir dir;
    journal::Journal journal(optionsIn(dir));
    journal.start();
    qint64 worstRecordNs = 0;
    qint64 worstGapNs = 0;
    qint64 events = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QElapsedTimer run;
        QElapsedTimer sinceTick;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            worstGapNs = std::max(worstGapNs, sinceTick.nsecsElapsed());
            QElapsedTimer call;
            call.start();
            journal.record(sampleEvent(events++, 1));
            worstRecordNs = std::max(worstRecordNs, call.nsecsElapsed());
            sinceTick.start();
            if (run.elapsed() >= 2000) loop.quit();
        });
        run.start();
        sinceTick.start();
        timer.start();
        loop.exec();
        journal.flush();
    }
    state.counters["events"] = static_cast<double>(events);
    state.counters["worst_record_us"] = worstRecordNs / 1000.0;
    state.counters["worst_tick_gap_ms"] = worstGapNs / 1e6;
}
BENCHMARK(BM_UiStallAtThousandEventsPerSecond)->Iterations(1)->Unit(benchmark::kMillisecond);

// A year of events, 1,000,000 of them (about one every 32 s over 480 ports); then the journal
// screen's kind of question: one day, one port, newest first.
class MillionEvents : public benchmark::Fixture {
  public:
    void SetUp(const benchmark::State&) override {
        if (store) return;
        store = std::make_unique<journal::JournalStore>(
            QDir(dir.path()).filePath(QStringLiteral("journal.db")),
            QStringLiteral("bench-million"));
        store->open();
        constexpr qint64 kEvents = 1000000;
        constexpr qint64 kSpacingMs = 365LL * 24 * 3600 * 1000 / kEvents;
        QVector<JournalEvent> batch;
        for (qint64 i = 0; i < kEvents; ++i) {
            batch << sampleEvent(i, kSpacingMs);
            if (batch.size() == 50000) {
                store->append(batch);
                batch.clear();
            }
        }
        store->append(batch);
    }
    QTemporaryDir dir;
    std::unique_ptr<journal::JournalStore> store;
};

BENCHMARK_DEFINE_F(MillionEvents, QueryOneDayOnePort)(benchmark::State& state) {
    journal::JournalFilter filter;
    filter.from = QDate(2024, 6, 1).startOfDay();
    filter.to = QDate(2024, 6, 2).startOfDay();
    filter.port = 12;
    qint64 rows = 0;
    for (auto _ : state) rows = store->query(filter).size();
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK_REGISTER_F(MillionEvents, QueryOneDayOnePort)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(MillionEvents, QueryOneDayByNumberText)(benchmark::State& state) {
    journal::JournalFilter filter;
    filter.from = QDate(2024, 6, 1).startOfDay();
    filter.to = QDate(2024, 6, 2).startOfDay();
    filter.text = QStringLiteral("80012");
    qint64 rows = 0;
    for (auto _ : state) rows = store->query(filter).size();
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK_REGISTER_F(MillionEvents, QueryOneDayByNumberText)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
