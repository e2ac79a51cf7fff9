// The receive ring and the frame cutter: junk, partial frames, wrap-around, one frame per tick, no
// overwrite.
#include <gtest/gtest.h>

#include <QVector>

#include "link/opfx.h"
#include "link/rx_ring.h"
#include "support/console_fixture.h"

using testing_support::hexBytes;
using testing_support::hexText;

namespace {

// Collects what the cutter hands over; known kinds as the dispatcher decides them.
struct CutRecorder {
    QVector<QByteArray> frames;
    switchlink::RxRing::FrameHandler handler() {
        return [this](const std::uint8_t* f, int n) {
            frames.push_back(QByteArray(reinterpret_cast<const char*>(f), n));
            return switchlink::Opfx::isKnown(f[0], n);
        };
    }
};

struct CutCase {
    const char* name;
    const char* received;
    int ticks;
    const char* cutFrames;  // frames handed over, separated by " | "
    int unreadAfter;
};

std::ostream& operator<<(std::ostream& os, const CutCase& c) { return os << c.name; }

class FrameCutter : public ::testing::TestWithParam<CutCase> {};

TEST_P(FrameCutter, CutsAsExpected) {
    const CutCase& c = GetParam();
    switchlink::RxRing ring;
    CutRecorder cut;
    ring.append(hexBytes(c.received));
    for (int i = 0; i < c.ticks; ++i) ring.cutFrame(cut.handler());
    QStringList got;
    for (const auto& f : cut.frames) got << hexText(f);
    EXPECT_EQ(got.join(QStringLiteral(" | ")), QString::fromLatin1(c.cutFrames));
    EXPECT_EQ(switchlink::RxRing::kSize - ring.freeSpace(), c.unreadAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameCutter,
    ::testing::Values(
        CutCase{"EmptyRingDoesNothing", "", 1, "", 0},
        CutCase{"JunkAloneIsNotConsumed", "01 02 03", 3, "", 3},
        CutCase{"JunkIsConsumedWithTheNextKnownFrame", "01 02 FD 00 00 00 00 FF", 1,
                "FD 00 00 00 00 FF", 0},
        CutCase{"EndByteBeforeAnyStartIsJunk", "FF FD 00 00 00 00 FF", 1, "FD 00 00 00 00 FF", 0},
        CutCase{"StartByteAsLastByteWaits", "FD", 2, "", 1},
        CutCase{"PartialFrameWaits", "F9 00 01 02", 2, "", 4},
        CutCase{"OneFramePerTick", "FD 00 00 00 00 FF F9 00 01 02 05 FF", 1, "FD 00 00 00 00 FF",
                6},
        CutCase{"SecondFrameOnTheNextTick", "FD 00 00 00 00 FF F9 00 01 02 05 FF", 2,
                "FD 00 00 00 00 FF | F9 00 01 02 05 FF", 0},
        CutCase{"UnknownLengthMovesOneSlot", "F9 00 01 02 05 05 FF", 1, "F9 00 01 02 05 05 FF", 6},
        CutCase{"LostEndByteIsWalkedPastSlotBySlot", "F9 00 01 FD 00 00 00 00 FF", 2,
                "F9 00 01 FD 00 00 00 00 FF | FD 00 00 00 00 FF", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameCutterRing, FrameWrappingFromSlot127ToSlot0IsCut) {
    switchlink::RxRing ring;
    CutRecorder cut;
    const QByteArray heartbeat = hexBytes("FD 00 00 00 00 FF");
    // 21 heartbeats fill 126 slots; the 22nd starts at slot 126 and wraps.
    for (int i = 0; i < 21; ++i) {
        ring.append(heartbeat);
        ASSERT_TRUE(ring.cutFrame(cut.handler()));
    }
    ring.append(hexBytes("F9 00 01 02 05 FF"));
    EXPECT_EQ(ring.readIndex(), 126);
    ASSERT_TRUE(ring.cutFrame(cut.handler()));
    EXPECT_EQ(hexText(cut.frames.back()), QStringLiteral("F9 00 01 02 05 FF"));
    EXPECT_EQ(ring.readIndex(), 4);
    EXPECT_TRUE(ring.isEmpty());
}

TEST(FrameCutterRing, NeverOverwritesUnreadBytes) {
    switchlink::RxRing ring;
    QByteArray many;
    for (int i = 0; i < 30; ++i) many += hexBytes("F9 00 01 02 05 FF");
    const int taken = ring.append(many);
    EXPECT_EQ(taken, switchlink::RxRing::kSize);
    EXPECT_EQ(ring.freeSpace(), 0);
    CutRecorder cut;
    ASSERT_TRUE(ring.cutFrame(cut.handler()));
    EXPECT_EQ(ring.freeSpace(), 6);
    EXPECT_EQ(ring.append(many.mid(taken)), 6);
    // Every frame still comes out whole and in order.
    while (ring.cutFrame(cut.handler())) {
    }
    for (const auto& f : cut.frames) EXPECT_EQ(hexText(f), QStringLiteral("F9 00 01 02 05 FF"));
    EXPECT_EQ(cut.frames.size(), 22);
}

struct FullRingCase {
    const char* name;
    QByteArray noise;
};

std::ostream& operator<<(std::ostream& os, const FullRingCase& c) { return os << c.name; }

class FullRing : public ::testing::TestWithParam<FullRingCase> {};

// Noise that fills the whole ring must not block the line: the frame after it still arrives.
TEST_P(FullRing, MakesRoomForTheFramesBehindIt) {
    testing_support::ConsoleFixture console;
    console.port.feed(GetParam().noise + hexBytes("F9 00 01 02 05 FF FD 00 00 00 00 FF"));
    for (int i = 0; i < 200 && console.state.portState[12] != 5; ++i) console.link.tick();
    EXPECT_EQ(console.state.portState[12], 5);
}

INSTANTIATE_TEST_SUITE_P(
    Noise, FullRing,
    ::testing::Values(
        FullRingCase{"JunkOnly", QByteArray(200, '\x01')},
        FullRingCase{"StartWithoutEnd", QByteArray(1, '\xF9') + QByteArray(200, '\x01')},
        FullRingCase{"JunkThenLongFrame",
                     QByteArray(60, '\x01') + QByteArray(1, '\xFA') + QByteArray(150, '\x01')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameLinkReceive, BytesBeyondTheRingWaitInThePortUntilThereIsRoom) {
    testing_support::ConsoleFixture console;
    QByteArray burst;
    for (int p = 0; p < 40; ++p)
        burst += hexBytes("F9 00 00 00 05 FF").replace(3, 1, QByteArray(1, char(p)));
    console.port.feed(burst);
    EXPECT_EQ(console.port.bytesAvailable(), burst.size() - switchlink::RxRing::kSize);
    for (int i = 0; i < 40; ++i) EXPECT_TRUE(console.link.tick());
    for (int p = 0; p < 40; ++p) EXPECT_EQ(console.state.portState[p], 5) << p;
    EXPECT_EQ(console.port.bytesAvailable(), 0);
}

}  // namespace
