// What the journal's watch of the console costs every 500 ms supervision tick when nothing changed,
// with an empty call display and with six lines shown.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "journal/console_watch.h"

namespace {

class NullSink final : public journal::EventSink {
  public:
    void record(const journal::JournalEvent&) override { ++events; }
    int events = 0;
};

// The order of the members matters: the files need dir, and watch takes references to what is
// declared above it.
struct Watched {
    QTemporaryDir dir;
    switchlink::SwitchState state;
    store::NameFile names{dir.path()};
    store::CallRecordFile records{dir.path()};
    NullSink sink;
    journal::ConsoleWatch watch{state, names, records, sink};
    QDateTime now{QDate(2024, 1, 1), QTime(9, 5)};

    explicit Watched(bool linesShown) {
        names.open();
        records.open();
        state.portStatusText = QStringLiteral("使用串口1");
        for (int i = 0; linesShown && i < switchlink::kVisibleCallDisplayLines; ++i)
            state.callLines[i] = {QStringLiteral(" 09:0%1   801%1 张三").arg(i),
                                  switchlink::kCallLineBlue, i};
        watch.begin(true, true);
        // This first tick takes in the lines set above, so the measured ticks find nothing new.
        watch.tick(now, true, true);
    }
};

void BM_ConsoleWatchTickUnchanged(benchmark::State& run) {
    Watched w(run.range(0) != 0);
    for (auto _ : run) w.watch.tick(w.now, true, true);
    // One event is tolerated, since begin and the first tick report to the same sink. More would
    // mean the loop had timed journaling and not an idle check.
    if (w.sink.events > 1) run.SkipWithError("an unchanged tick journaled something");
}
// Argument 0 leaves the call display empty; 1 fills every visible line.
BENCHMARK(BM_ConsoleWatchTickUnchanged)->Arg(0)->Arg(1)->ArgName("linesShown");

}  // namespace

BENCHMARK_MAIN();
