// libFuzzer target: arbitrary byte streams, arbitrarily chunked, through the receive ring, the
// cutter and the dispatcher. Beyond not crashing, it checks that the line never goes deaf: after
// any input, an end byte and a valid frame, that frame is applied and nothing is left waiting;
// and after noise ending in an unfinished start byte of any kind, the valid frame that follows
// is applied too.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "link/opfx.h"
#include "link/protocol.h"
#include "link/rx_ring.h"
#include "platform/clock.h"

namespace {

class NoEffects final : public switchlink::OpfxEffects {
  public:
    void stopSound() override { ++calls; }
    void missedCallAdded() override { ++calls; }
    void numberingDigitsReceived(int, int, int) override { ++calls; }
    void callStartReplacesUnwrittenCall(int port) override {
        if (port < 0 || port >= switchlink::kPortCount) std::abort();
    }
    int calls = 0;
};

void require(bool condition) {
    if (!condition) std::abort();
}

void checkState(const switchlink::SwitchState& s) {
    require(s.readProgress >= 0 && s.readProgress <= 255);
    require(s.missedCount >= 0 && s.missedCount <= switchlink::kMissedCallCapacity);
    for (int i : s.callDisplayIndex) require(i >= 0 && i < switchlink::kCallDisplayRing);
    require(s.heartbeatToggle == 0 || s.heartbeatToggle == 1);
}

}  // namespace

// The first byte shapes the chunking (how many bytes arrive between ticks); the rest is the line.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const platform::FixedClock clock(QDateTime(QDate(2024, 1, 1), QTime(9, 5, 0)));
    switchlink::SwitchState state;
    NoEffects effects;
    switchlink::Opfx opfx(state, clock, effects);
    switchlink::RxRing ring;

    const int shape = data[0];
    const QByteArray line(reinterpret_cast<const char*>(data + 1),
                          static_cast<qsizetype>(size - 1));
    QByteArray waiting;  // bytes the port still holds because the ring had no room
    const auto handler = [&](const std::uint8_t* f, int n) {
        require(n >= 2 && n <= switchlink::RxRing::kFrameBufferSize);
        require(switchlink::isStartByte(f[0]) && f[n - 1] == switchlink::kEndByte);
        const bool known = opfx.dispatch(f, n);
        require(known == switchlink::Opfx::isKnown(f, n));
        return known;
    };
    const auto pull = [&] {
        const int taken = ring.append(waiting);
        require(taken >= 0 && taken <= waiting.size());
        waiting.remove(0, taken);
        return taken;
    };
    // As the link does when bytes arrive: pull and cut until neither makes progress.
    const auto tick = [&] {
        for (;;) {
            const int pulled = pull();
            const int unreadBefore = ring.unreadCount();
            const bool cut = ring.cutFrame(handler);
            require(ring.takeDroppedJunk() >= 0);
            require(ring.freeSpace() >= 0 && ring.freeSpace() <= switchlink::RxRing::kSize);
            require(ring.isEmpty() == (ring.freeSpace() == switchlink::RxRing::kSize));
            require(ring.isEmpty() == (ring.unreadCount() == 0));
            checkState(state);
            if (!cut && ring.unreadCount() == unreadBefore && pulled == 0) break;
        }
    };

    qsizetype at = 0;
    for (int step = 0; at < line.size(); ++step) {
        const int chunk = 1 + (shape + step * 7) % (1 + shape % 40);
        waiting += line.mid(at, chunk);
        at += chunk;
        for (int t = 0; t <= (shape >> 6); ++t) tick();
    }
    // Every byte the port holds reaches the ring in one tick.
    tick();
    require(waiting.isEmpty());

    // Whatever the input left unfinished ends at the next end byte; the frame after it is applied
    // at once and leaves nothing behind.
    state.portState[12] = 0;
    waiting += QByteArray::fromHex(
        "FFF9000102"
        "05FF");
    tick();
    require(state.portState[12] == 5);
    require(waiting.isEmpty() && ring.isEmpty());

    // Noise ending in an unfinished start byte of any kind (chosen by the shape byte) must not
    // swallow the valid frame after it: the frame is applied, and the end byte that follows
    // leaves nothing behind.
    state.portState[12] = 0;
    const auto start =
        static_cast<char>(switchlink::kFirstStartByte +
                          shape % (switchlink::kLastStartByte - switchlink::kFirstStartByte + 1));
    waiting += QByteArray(1, start) + QByteArray::fromHex("F900010205FFFF");
    tick();
    require(state.portState[12] == 5);
    require(waiting.isEmpty() && ring.isEmpty());
    return 0;
}
