// The receive ring and the frame cutter: junk, partial frames, wrap-around, no overwrite; the link
// applying every waiting frame at once, whatever noise came before.
#include <gtest/gtest.h>

#include <QSignalSpy>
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
            return switchlink::Opfx::isKnown(f, n);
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
        CutCase{"JunkAloneIsDroppedAtOnce", "01 02 03", 1, "", 0},
        CutCase{"JunkBeforeAPartialFrameIsDroppedAtOnce", "01 02 F9 00", 1, "", 2},
        CutCase{"JunkIsConsumedWithTheNextKnownFrame", "01 02 FD 00 00 00 00 FF", 1,
                "FD 00 00 00 00 FF", 0},
        CutCase{"EndByteBeforeAnyStartIsJunk", "FF FD 00 00 00 00 FF", 1, "FD 00 00 00 00 FF", 0},
        CutCase{"StartByteAsLastByteWaits", "FD", 2, "", 1},
        CutCase{"PartialFrameWaits", "F9 00 01 02", 2, "", 4},
        CutCase{"OneFramePerCut", "FD 00 00 00 00 FF F9 00 01 02 05 FF", 1, "FD 00 00 00 00 FF", 6},
        CutCase{"SecondFrameOnTheNextCut", "FD 00 00 00 00 FF F9 00 01 02 05 FF", 2,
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

TEST(FrameCutterRing, FullRingIsNotEmpty) {
    switchlink::RxRing ring;
    ring.append(QByteArray(switchlink::RxRing::kSize, '\x01'));
    EXPECT_EQ(ring.readIndex(), ring.writeIndex());
    EXPECT_FALSE(ring.isEmpty());
    EXPECT_EQ(ring.unreadCount(), switchlink::RxRing::kSize);
    CutRecorder cut;
    EXPECT_FALSE(ring.cutFrame(cut.handler()));
    EXPECT_TRUE(ring.isEmpty());
    EXPECT_EQ(ring.takeDroppedJunk(), switchlink::RxRing::kSize);
}

struct FullRingCase {
    const char* name;
    QByteArray noise;
};

std::ostream& operator<<(std::ostream& os, const FullRingCase& c) { return os << c.name; }

class FullRing : public ::testing::TestWithParam<FullRingCase> {};

struct WaitCase {
    const char* name;
    const char* unread;
    int bytesToUsefulFrame;
};

std::ostream& operator<<(std::ostream& os, const WaitCase& c) { return os << c.name; }

class BytesToUsefulFrame : public ::testing::TestWithParam<WaitCase> {};

// After reading the start of a frame nothing can be done before the rest of its kind's shortest
// length can have come; a start byte further on (the first frame broken off) may end sooner, and
// a frame that starts with the next byte is no shorter than six.
TEST_P(BytesToUsefulFrame, IsTheFewestBytesAfterWhichAFrameCanEnd) {
    switchlink::RxRing ring;
    ring.append(hexBytes(GetParam().unread));
    EXPECT_EQ(ring.bytesToUsefulFrame(), GetParam().bytesToUsefulFrame);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BytesToUsefulFrame,
    ::testing::Values(WaitCase{"NothingUnread", "", 0},
                      WaitCase{"StateFrameStart", "F9", 5},
                      WaitCase{"StateFrameHalf", "F9 00 01", 3},
                      WaitCase{"StateFrameAllButItsEnd", "F9 00 01 02 05", 1},
                      WaitCase{"HeartbeatStart", "FD 00", 4},
                      WaitCase{"SlotFrameWaitsNoLongerThanAShortFrame", "F8 0A", 6},
                      WaitCase{"SystemFrameWaitsNoLongerThanAShortFrame", "F7", 6},
                      WaitCase{"CallDisplayBeforeItsPort", "FA 01 00 01", 2},
                      WaitCase{"CallDisplayTextMayEndAnyByte", "FA 01 00 01 02 41 42", 1},
                      WaitCase{"KindTheSwitchNeverSends", "F3 00", 6},
                      WaitCase{"StateFrameInsideABrokenSlotFrame", "F8 0A F9 00 01", 3}),
    [](const auto& info) { return std::string(info.param.name); });

// The link asks the port to gather what the unfinished frame still needs, and nothing once the
// frame is whole.
TEST(FrameLinkReceive, AsksThePortToGatherTheRestOfAnUnfinishedFrame) {
    testing_support::ConsoleFixture console;
    console.port.feed(hexBytes("F9 00"));
    EXPECT_EQ(console.port.gatherRequests, QVector<int>{4});
    console.port.feed(hexBytes("01 02"));
    EXPECT_EQ(console.port.gatherRequests, (QVector<int>{4, 2}));
    console.port.feed(hexBytes("05 FF"));
    EXPECT_EQ(console.state.portState[12], 5);
    EXPECT_EQ(console.port.gatherRequests.size(), 2);
}

// Noise of any length must not deafen the console: the frame after it is applied as soon as its
// bytes are there, and nothing is left waiting.
TEST_P(FullRing, FrameAfterNoiseIsAppliedOnArrival) {
    testing_support::ConsoleFixture console;
    console.port.feed(GetParam().noise);
    console.port.feed(hexBytes("F9 00 01 02 05 FF FD 00 00 00 00 FF"));
    EXPECT_EQ(console.state.portState[12], 5);
    EXPECT_EQ(console.state.heartbeatAge, 0);
    EXPECT_TRUE(console.link.ring().isEmpty());
    EXPECT_FALSE(console.link.hasWaitingBytes());
}

INSTANTIATE_TEST_SUITE_P(
    Noise, FullRing,
    ::testing::Values(
        FullRingCase{"JunkOnly", QByteArray(200, '\x01')},
        FullRingCase{"ExactlyOneRingOfJunk", QByteArray(switchlink::RxRing::kSize, '\x01')},
        FullRingCase{"StartWithoutEnd", QByteArray(1, '\xF9') + QByteArray(200, '\x01')},
        FullRingCase{"JunkThenLongFrame",
                     QByteArray(60, '\x01') + QByteArray(1, '\xFA') + QByteArray(150, '\x01')},
        FullRingCase{"StartBytesOnly", QByteArray(300, '\xF3')},
        FullRingCase{"TenSecondsOfLineNoise",
                     [] {
                         QByteArray noise;
                         std::uint32_t x = 12345;
                         for (int i = 0; i < 2400; ++i) {
                             x = x * 1103515245u + 12345u;
                             noise.append(char(x >> 24));
                         }
                         // A frame can only start after the end byte of whatever the noise left
                         // unfinished; the switch's next frame always does.
                         return noise + QByteArray(1, '\xFF');
                     }()}),
    [](const auto& info) { return std::string(info.param.name); });

// Noise that ends in an unfinished frame of any kind must not swallow the valid frame after it:
// bytes out of a kind's range (a keyboard that is not 1 to 8, a port digit over 9, a start byte
// inside) show the unfinished frame is not one, and the cutter moves on to the frame inside.
TEST(FrameLinkReceive, AFrameAfterAnUnfinishedStartIsApplied) {
    QVector<QByteArray> tails;
    for (int start = switchlink::kFirstStartByte; start <= switchlink::kLastStartByte; ++start)
        tails << QByteArray(1, char(start));
    tails << hexBytes("FA 01 00") << hexBytes("FA 81 00 01 02 03") << hexBytes("FA 01 00 01 02 41")
          << hexBytes("FA 0C") << hexBytes("F0 01 02 03 04 05") << hexBytes("FC 00 01");
    for (const QByteArray& tail : tails) {
        SCOPED_TRACE(hexText(tail).toStdString());
        testing_support::ConsoleFixture console;
        console.port.feed(hexBytes("01 37 FF") + tail);
        console.port.feed(hexBytes("F9 00 01 02 05 FF"));
        EXPECT_EQ(console.state.portState[12], 5);
    }
}

TEST(FrameKinds, BytesOutOfRangeMakeAFrameUnknown) {
    struct Case {
        const char* frame;
        bool known;
    };
    const Case cases[] = {
        {"FA 01 00 01 02 55 45 FF", true},   // a name on keyboard 1
        {"FA 88 00 01 02 08 00 FF", true},   // a number on keyboard 8
        {"FA 00 00 01 02 55 45 FF", false},  // keyboard 0
        {"FA 09 00 01 02 55 45 FF", false},  // keyboard 9
        {"FA 89 00 01 02 08 FF", false},     // keyboard 9, number
        {"FA 01 00 0A 02 55 FF", false},     // port digit 10
        {"FA 01 00 01 02 F9 FF", false},     // a start byte inside
        {"F9 00 01 02 05 FF", true},        {"F9 00 0A 02 05 FF", false},
        {"F5 04 08 07 01 FF", true},        {"F5 04 08 0C 01 FF", false},
        {"FC 00 01 02 00 01 03 FF", true},  {"FC 00 01 02 00 11 03 FF", false},
        {"F0 01 02 03 04 05 FF", true},     {"F0 F9 00 01 02 05 FF", false},
        {"FB 01 00 00 0B 00 00 FF", true},  // no duty: byte 4 past 9 is its own meaning
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const QByteArray f = hexBytes(c.frame);
        EXPECT_EQ(switchlink::Opfx::isKnown(reinterpret_cast<const std::uint8_t*>(f.constData()),
                                            static_cast<int>(f.size())),
                  c.known);
    }
}

TEST(FrameLinkReceive, BurstIsAppliedWholeWhenItArrives) {
    testing_support::ConsoleFixture console;
    QByteArray burst;
    for (int p = 0; p < 40; ++p) {
        // Port digits as the switch sends them: hundreds, tens, units.
        const char digits[] = {0, char(p / 10), char(p % 10)};
        burst += hexBytes("F9 00 00 00 05 FF").replace(1, 3, QByteArray(digits, 3));
    }
    console.port.feed(burst);
    for (int p = 0; p < 40; ++p) EXPECT_EQ(console.state.portState[p], 5) << p;
    EXPECT_EQ(console.port.bytesAvailable(), 0);
    EXPECT_EQ(console.link.framesCut(), 40);
}

TEST(FrameLinkReceive, FloodBeyondTheBacklogLimitDropsTheOldestBytesAndSaysSo) {
    testing_support::ConsoleFixture console;
    QSignalSpy overrun(&console.link, &switchlink::FrameLink::receiveOverrun);
    // Far more than the limit, as one read of the serial layer: the oldest heartbeats go, the
    // state frame at the end is applied.
    QByteArray flood;
    const QByteArray heartbeat = hexBytes("FD 00 00 00 00 FF");
    while (flood.size() < 3 * switchlink::FrameLink::kBacklogLimit) flood += heartbeat;
    flood += hexBytes("F9 00 01 02 05 FF");
    console.port.feed(flood);
    for (int i = 0; i < 100 && console.link.hasWaitingBytes(); ++i) console.link.tick();
    EXPECT_EQ(console.state.portState[12], 5);
    ASSERT_EQ(overrun.size(), 1);
    const qint64 dropped = overrun.front().front().toLongLong();
    EXPECT_EQ(dropped, flood.size() - switchlink::FrameLink::kBacklogLimit);
    EXPECT_EQ(console.link.overrunBytes(), dropped);
    EXPECT_EQ(console.port.bytesAvailable(), 0);
}

}  // namespace
