// Cost of the receive path: frames per second through port, ring, cutter and dispatcher, and one 50
// ms tick with a full ring.
#include <benchmark/benchmark.h>
#include <QByteArray>

#include "link/frame_link.h"
#include "link/opfx.h"
#include "switch_frames.h"
#include "switch_model.h"

namespace {

// A port that hands out bytes from memory.
class MemoryPort final : public platform::SerialPort {
  public:
    platform::OpenResult open(const QString&, const platform::LineSettings&) override {
        return platform::OpenResult::Opened;
    }
    void close() override {}
    bool isOpen() const override { return true; }
    qint64 bytesAvailable() const override { return pending.size() - at; }
    QByteArray read(qint64 maxBytes) override {
        const qint64 n = std::min(maxBytes, bytesAvailable());
        QByteArray taken = pending.mid(at, n);
        at += n;
        return taken;
    }
    void write(const QByteArray&) override {}
    void load(const QByteArray& bytes) {
        pending = bytes;
        at = 0;
    }

    QByteArray pending;
    qsizetype at = 0;
};

// What a busy switch sends: mostly port states and heartbeats, calls with numbers and names,
// status, test results, call starts and now and then a read answer. Returns the stream and its
// frame count.
std::pair<QByteArray, int> trafficMix() {
    switchsim::SwitchModel model;
    QByteArray stream;
    int frames = 0;
    auto add = [&](const QByteArray& f) {
        stream += f;
        ++frames;
    };
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 20; ++i)
            add(switchsim::portStateFrame((round * 20 + i) % 480, (i % 3) * 2));
        for (int i = 0; i < 5; ++i) add(switchsim::heartbeatFrame());
        add(*switchsim::callNumberFrame(1, round, QStringLiteral("13800138000")));
        add(*switchsim::callNameFrame(1, round + 1, QStringLiteral("调度室")));
        add(model.statusFrame(1));
        for (int i = 0; i < 5; ++i) add(switchsim::testResultFrame(round * 5 + i, 0x80));
        add(switchsim::callStartFrame(round, round + 40));
    }
    for (const QByteArray& f : model.readAnswer()) add(f);
    return {stream, frames};
}

struct Path {
    MemoryPort port;
    switchlink::SwitchState state;
    platform::FixedClock clock{QDateTime(QDate(2024, 1, 1), QTime(9, 5, 0))};
    switchlink::NoOpfxEffects effects;
    switchlink::Opfx opfx{state, clock, effects};
    switchlink::FrameLink link{port, opfx};
    Path() { state.callDisplayKeyboard = 1; }
};

// Bytes arrive 12 at a time (what 2400 baud brings in 50 ms) and the cutter runs until nothing is
// left.
void BM_ReceivePathMixedTraffic(benchmark::State& bench) {
    const auto [stream, framesPerPass] = trafficMix();
    Path path;
    std::int64_t frames = 0;
    for (auto _ : bench) {
        path.port.load(stream);
        path.state.readProgress = 0;
        path.state.readProgressText.clear();
        const qint64 before = path.link.framesCut();
        while (path.port.bytesAvailable() > 0) path.link.receive();
        frames += path.link.framesCut() - before;
    }
    if (frames != framesPerPass * static_cast<std::int64_t>(bench.iterations()))
        bench.SkipWithError("frames lost");
    bench.SetItemsProcessed(frames);
    bench.SetBytesProcessed(static_cast<std::int64_t>(stream.size()) * bench.iterations());
    // An inverted rate prints as time per frame.
    bench.counters["time_per_frame"] = benchmark::Counter(
        static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReceivePathMixedTraffic);

// One tick of the 50 ms timer while a flood waits at the port: the tick takes a whole budget of
// bytes, the most the screen ever waits for the link in one go. Arg 0: frames; arg 1: noise
// without a start byte.
void BM_TickWithFullRing(benchmark::State& bench) {
    const bool noise = bench.range(0) == 1;
    QByteArray backlog;
    const int size = static_cast<int>(switchlink::FrameLink::kBacklogLimit) / 2;
    if (noise) {
        backlog = QByteArray(size, '\x33');
    } else {
        while (backlog.size() < size) backlog += trafficMix().first;
    }
    Path path;
    path.port.load(backlog);
    path.link.receive();
    for (auto _ : bench) {
        if (path.port.bytesAvailable() < switchlink::FrameLink::kDrainBudget) {
            bench.PauseTiming();
            path.port.load(backlog);
            path.state.readProgressText.clear();
            path.link.receive();
            bench.ResumeTiming();
        }
        benchmark::DoNotOptimize(path.link.tick());
    }
    bench.SetBytesProcessed(bench.iterations() * switchlink::FrameLink::kDrainBudget);
}
BENCHMARK(BM_TickWithFullRing)->Arg(0)->Arg(1)->ArgNames({"noise"});

}  // namespace

BENCHMARK_MAIN();
