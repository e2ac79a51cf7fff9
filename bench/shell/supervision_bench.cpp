// Cost of one 500 ms supervision tick: idle, and with every visible call line and 80 ended calls to
// handle.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "platform/sound_player.h"
#include "shell/call_recorder.h"
#include "shell/supervision.h"
#include "store/call_record_file.h"

namespace {

// Sound calls do nothing, so a tick is timed without an audio device.
class SilentSound final : public platform::SoundPlayer {
  public:
    void playLoop(const QString&) override {}
    void stopSound(const QString&) override {}
    void beep() override {}
};

// The order of the members matters: recorder is built from state and file, and supervision from
// state, sound and recorder.
struct Console {
    QTemporaryDir dir;
    switchlink::SwitchState state;
    SilentSound sound;
    store::CallRecordFile file{dir.path()};
    shell::CallRecorder recorder{state, file};
    shell::Supervision supervision{state, sound, recorder};
    // Fixed, and five minutes after the 09:00:00 start given to the busy calls.
    QDateTime now{QDate(2024, 1, 1), QTime(9, 5)};

    Console() {
        file.open();
        for (int s = 0; s < 10; ++s) state.slotType[s] = 17;
    }

    // Six ringing lines waiting, and 80 calls that end on this tick.
    void loadBusyTick() {
        for (int i = 0; i < 6; ++i) {
            state.callDisplayText[i] = QStringLiteral("8012 张三");
            state.callDisplayPort[i] = i;
            state.portState[i] = 4;
        }
        state.callDisplayIndex = {6, 0};
        // Emptied so that the tick has to fill the lines again in each pass.
        for (auto& line : state.callLines) line = {};
        for (int p = 0; p < 80; ++p) {
            state.callPort[p] = p;
            state.callPartner[p] = p + 1;
            state.callStartTime[p] = QStringLiteral("2024-01-01 09:00:00");
            // Ports 0 to 5 keep the state 4 set above; ports 6 to 79 drop to 0, which makes 80 - 6
            // = 74 calls that end.
            if (p >= 6) state.portState[p] = 0;
        }
    }
};

void BM_SupervisionTickIdle(benchmark::State& run) {
    Console console;
    // Work needed just on a first tick is done here, outside the timed loop.
    console.supervision.tick(console.now);
    for (auto _ : run) {
        console.supervision.tick(console.now);
        benchmark::DoNotOptimize(console.supervision.model());
    }
}
BENCHMARK(BM_SupervisionTickIdle);

void BM_SupervisionTickBusy(benchmark::State& run) {
    Console console;
    for (auto _ : run) {
        // A tick uses up the prepared state, so it is loaded again while the timer is paused.
        run.PauseTiming();
        console.loadBusyTick();
        run.ResumeTiming();
        console.supervision.tick(console.now);  // fills six lines, writes 74 records
    }
}
BENCHMARK(BM_SupervisionTickBusy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
