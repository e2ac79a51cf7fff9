// Long randomized runs of the receive path: random chunking and random noise through the ring, the
// cutter and the dispatcher.
#include <gtest/gtest.h>
#include <QByteArray>
#include <QVector>
#include <random>

#include "link/opfx.h"
#include "link/protocol.h"
#include "link/rx_ring.h"
#include "support/console_fixture.h"

namespace {

using switchlink::RxRing;

constexpr unsigned kSeed = 20240101;
constexpr int kStreamBytes = 200'000;

// The receive path as the main window has it, with the bytes the port still holds in front of the
// ring.
class ReceivePath {
  public:
    ReceivePath() : opfx_(state, clock_, effects_) {}

    void arrive(const QByteArray& bytes) { waiting_ += bytes; }
    // Moves what fits into the ring (never more: unread bytes are not overwritten), then cuts one
    // frame.
    bool tick() {
        pull();
        const bool cut = ring.cutFrame([this](const std::uint8_t* f, int n) {
            EXPECT_TRUE(switchlink::isStartByte(f[0]));
            EXPECT_EQ(f[n - 1], switchlink::kEndByte);
            EXPECT_LE(n, RxRing::kFrameBufferSize);
            const bool known = opfx_.dispatch(f, n);
            if (known) handed.push_back(QByteArray(reinterpret_cast<const char*>(f), n));
            return known;
        });
        pull();
        return cut;
    }
    bool drained() const { return waiting_.isEmpty() && ring.isEmpty(); }
    void checkInvariants() const {
        ASSERT_GE(ring.freeSpace(), 0);
        ASSERT_LE(ring.freeSpace(), RxRing::kSize);
        ASSERT_GE(ring.readIndex(), 0);
        ASSERT_LT(ring.readIndex(), RxRing::kSize);
        ASSERT_LE(state.readProgress, 255);
        ASSERT_LE(state.missedCount, switchlink::kMissedCallCapacity);
        ASSERT_GE(state.callDisplayIndex[0], 0);
        ASSERT_LT(state.callDisplayIndex[0], switchlink::kCallDisplayRing);
    }

    switchlink::SwitchState state;
    RxRing ring;
    QVector<QByteArray> handed;

  private:
    void pull() {
        const int taken = ring.append(waiting_);
        waiting_.remove(0, taken);
    }

    platform::FixedClock clock_{QDateTime(QDate(2024, 1, 1), QTime(9, 5, 0))};
    testing_support::RecordingEffects effects_;
    switchlink::Opfx opfx_;
    QByteArray waiting_;
};

QByteArray knownFrame(std::mt19937& rng) {
    auto byte = [&](int high) {
        return static_cast<char>(std::uniform_int_distribution<int>(0, high)(rng));
    };
    auto digits = [&](QByteArray& f) {
        f.append(byte(5));
        f.append(byte(9));
        f.append(byte(9));
    };
    QByteArray f;
    switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
        case 0:
            f = QByteArray("\xFD\0\0\0\0", 5);
            break;
        case 1:
            f.append('\xF9');
            digits(f);
            f.append(byte(15));
            break;
        case 2:
            f.append('\xF5');
            digits(f);
            f.append(byte(0x90));
            break;
        case 3:
            f.append('\xF8');
            f.append(byte(80));
            f.append(byte(130));
            for (int i = 0; i < 8; ++i) f.append(byte(0xEF));
            break;
        case 4:
            f.append('\xFC');
            digits(f);
            digits(f);
            break;
        default: {
            f.append('\xFA');
            f.append(byte(1) ? '\x81' : '\x01');
            digits(f);
            const int text = std::uniform_int_distribution<int>(0, 20)(rng);
            for (int i = 0; i < text; ++i) f.append(byte(0x7E));
        }
    }
    f.append('\xFF');
    return f;
}

// Noise that holds neither a start byte nor an end byte.
QByteArray noise(std::mt19937& rng) {
    QByteArray n;
    const int length = std::uniform_int_distribution<int>(0, 6)(rng);
    for (int i = 0; i < length; ++i)
        n.append(static_cast<char>(std::uniform_int_distribution<int>(0, 0xEF)(rng)));
    return n;
}

// Feeds the stream in random chunks, with a random number of ticks between chunks, and drains the
// rest.
void feedInChunks(ReceivePath& path, const QByteArray& stream, std::mt19937& rng) {
    std::uniform_int_distribution<int> chunk(1, 40);
    std::uniform_int_distribution<int> ticks(0, 3);
    for (qsizetype at = 0; at < stream.size();) {
        const int n = chunk(rng);
        path.arrive(stream.mid(at, n));
        at += n;
        for (int t = ticks(rng); t > 0; --t) {
            path.tick();
            path.checkInvariants();
        }
    }
}

TEST(RandomReceive, KnownFramesAmongNoiseArriveInOrderWhateverTheChunking) {
    std::mt19937 rng(kSeed);
    ReceivePath path;
    QVector<QByteArray> sent;
    QByteArray stream;
    while (stream.size() < kStreamBytes) {
        stream += noise(rng);
        sent.push_back(knownFrame(rng));
        stream += sent.back();
    }
    feedInChunks(path, stream, rng);
    for (int guard = 0; !path.drained() && guard < 3 * kStreamBytes; ++guard) path.tick();

    ASSERT_TRUE(path.drained());
    ASSERT_EQ(path.handed.size(), sent.size());
    for (qsizetype i = 0; i < sent.size(); ++i) {
        if (path.handed[i] != sent[i]) {
            ADD_FAILURE() << "frame " << i << " differs";
            break;
        }
    }
}

TEST(RandomReceive, ArbitraryBytesNeverBreakTheRingAndAHeartbeatStillGetsThrough) {
    std::mt19937 rng(kSeed + 1);
    ReceivePath path;
    QByteArray stream;
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<int> pick(0, 9);
    while (stream.size() < kStreamBytes) {
        // Mostly raw bytes, sometimes a real frame, so the dispatcher sees both.
        if (pick(rng) == 0) {
            stream += knownFrame(rng);
        } else {
            stream.append(static_cast<char>(anyByte(rng)));
        }
    }
    feedInChunks(path, stream, rng);
    ASSERT_FALSE(path.handed.isEmpty());

    // Whatever the noise left behind, a clean heartbeat after it is cut within a bounded number of
    // ticks.
    const int toggle = path.state.heartbeatToggle;
    path.arrive(QByteArray("\xFF\xFD\0\0\0\0\xFF", 7));
    for (int guard = 0; path.state.heartbeatToggle == toggle && guard < 4 * RxRing::kSize;
         ++guard) {
        path.tick();
        path.checkInvariants();
    }
    EXPECT_NE(path.state.heartbeatToggle, toggle);
}

}  // namespace
