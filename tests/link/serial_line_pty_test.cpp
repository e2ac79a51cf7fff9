// The console's link over a real pseudo-terminal: bytes in pieces, opening results, losing and
// regaining the line.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "link/frame_link.h"
#include "link/frames.h"
#include "link/opfx.h"
#include "support/pty_pair.h"
#include "support/run_until.h"
#include "support/serial_console.h"

namespace {

using platform::OpenResult;
using testing_support::hexBytes;
using testing_support::PtyPair;

// Runs the event loop, ticking the link every few milliseconds, until done() holds or the deadline
// passes.
bool runUntil(switchlink::FrameLink& link, const std::function<bool()>& done,
              int deadlineMs = 5000) {
    return testing_support::runLinkUntil(link, done, deadlineMs);
}

// Lets the port notice what arrived (receive events, errors) without waiting for a condition.
void settle(switchlink::FrameLink& link, int ms) {
    runUntil(
        link, [] { return false; }, ms);
}

// The pseudo-terminal comes before the link's port and goes after it.
struct WithPty {
    PtyPair pty;
};

class LinkOverPty : public ::testing::Test,
                    protected WithPty,
                    protected testing_support::SerialLink {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pty.isValid());
        ASSERT_EQ(port.open(pty.slavePath(), {}), OpenResult::Opened);
    }
};

TEST_F(LinkOverPty, CutsAFrameWrittenByteByByteWithPauses) {
    const QByteArray frame = hexBytes("F9 00 01 02 05 FF");  // port 12 in call
    for (qsizetype i = 0; i < frame.size(); ++i) {
        ASSERT_TRUE(pty.send(frame.mid(i, 1)));
        settle(link, 30);
        if (i + 1 < frame.size()) {
            EXPECT_EQ(state.portState[12], 0) << "cut before its end byte arrived, at " << i;
        }
    }
    EXPECT_TRUE(runUntil(link, [&] { return state.portState[12] == 5; }));
}

TEST_F(LinkOverPty, FrameSplitAcrossWritesAtEveryPointArrivesWhole) {
    const QByteArray frame = hexBytes("F9 00 04 07 02 FF");  // port 47 alarm
    for (qsizetype split = 1; split < frame.size(); ++split) {
        SCOPED_TRACE(split);
        state.portState[47] = 0;
        ASSERT_TRUE(pty.send(frame.left(split)));
        settle(link, 20);
        EXPECT_EQ(state.portState[47], 0);
        ASSERT_TRUE(pty.send(frame.mid(split)));
        EXPECT_TRUE(runUntil(link, [&] { return state.portState[47] == 2; }));
    }
}

// The rest of a frame coming in pieces, some before the time its bytes need on the line and some
// long after it: every piece is taken, the frame applied once whole, and the port no longer
// waiting once the line has fallen silent.
TEST_F(LinkOverPty, AFrameInPiecesWithPausesShorterAndLongerThanItsLineTime) {
    ASSERT_TRUE(pty.send(hexBytes("F9 00")));
    settle(link, 5);
    ASSERT_TRUE(pty.send(hexBytes("04")));
    settle(link, 200);
    EXPECT_EQ(state.portState[47], 0);
    EXPECT_FALSE(port.isGathering()) << "still waiting long after the line fell silent";
    ASSERT_TRUE(pty.send(hexBytes("07")));
    settle(link, 1);
    ASSERT_TRUE(pty.send(hexBytes("02 FF F9 00 04 08")));
    EXPECT_TRUE(runUntil(link, [&] { return state.portState[47] == 2; }));
    ASSERT_TRUE(pty.send(hexBytes("03 FF")));
    EXPECT_TRUE(runUntil(link, [&] { return state.portState[48] == 3; }));
    EXPECT_TRUE(link.ring().isEmpty());
}

// Frames back to back, a byte every 4 ms: the port reports about once a frame, not for each
// frame's first byte and again for its rest (a gather that waits a byte longer than the rest needs
// takes the next frame's first byte with it), and every frame is applied. A frame alone afterwards
// leaves nothing waiting.
TEST_F(LinkOverPty, BackToBackFramesAreReportedAboutOnceAFrame) {
    constexpr int kFrames = 40;
    QByteArray line;
    for (int i = 0; i < kFrames; ++i)
        line += hexBytes("F9 00") + char(i / 10) + char(i % 10) + char(1 + i % 5) + char(0xFF);
    QSignalSpy reports(&port, &platform::SerialPort::bytesReceived);
    qsizetype sent = 0;
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        if (sent < line.size()) pty.send(line.mid(sent++, 1));
    });
    pace.start(4);
    EXPECT_TRUE(runUntil(link, [&] { return link.framesCut() == kFrames; }, 10000));
    pace.stop();
    for (int i = 0; i < kFrames; ++i) EXPECT_EQ(state.portState[i], 1 + i % 5) << "port " << i;
    EXPECT_LT(reports.count(), kFrames * 3 / 2) << "reported for first bytes as well";

    settle(link, 100);
    EXPECT_FALSE(port.isGathering());
    ASSERT_TRUE(pty.send(hexBytes("F9 00 07 07 03 FF")));
    EXPECT_TRUE(runUntil(link, [&] { return state.portState[77] == 3; }));
    EXPECT_FALSE(port.isGathering()) << "a frame alone must not hold the next byte";
}

TEST_F(LinkOverPty, TwoFramesInOneWriteBothTakeEffect) {
    ASSERT_TRUE(pty.send(hexBytes("F9 00 00 05 05 FF F5 00 01 00 80 FF")));
    EXPECT_TRUE(runUntil(
        link, [&] { return state.portState[5] == 5 && state.portTestResult[10] == 0x80; }));
}

TEST_F(LinkOverPty, JunkAndAnOverlongFrameDoNotHideTheNextFrame) {
    // Noise, then a port state frame one byte too long, then a good one.
    ASSERT_TRUE(pty.send(hexBytes("01 02 FF 30 F9 00 00 07 05 00 FF F9 00 00 08 07 FF")));
    EXPECT_TRUE(runUntil(link, [&] { return state.portState[8] == 7; }));
    EXPECT_EQ(state.portState[7], 0);
}

TEST_F(LinkOverPty, SentFramesReachTheOtherEnd) {
    link.send(switchlink::keyPressFrame(1, 123));
    settle(link, 50);  // the port writes from the event loop
    EXPECT_EQ(pty.receive(2000), hexBytes("F1 01 01 02 03 07 FF"));
    link.sendPieces(switchlink::identTextPieces(QStringLiteral("AB")));
    settle(link, 50);
    EXPECT_EQ(pty.receive(2000), hexBytes("F8 06 23 41 23 42 FF FF"));
}

// Bytes left to gather are neither reported early nor lost: they come together once the asked-for
// number of bytes can have arrived at the line rate (here a second's worth, well apart from the
// event loop's own pace), and a byte after that is reported as it comes.
TEST(SerialPortGathering, HoldsTheReportUntilTheLineTimeHasPassedAndLosesNothing) {
    PtyPair pty;
    ASSERT_TRUE(pty.isValid());
    platform::QtSerialPort port;
    ASSERT_EQ(port.open(pty.slavePath(), {}), OpenResult::Opened);
    QSignalSpy received(&port, &platform::SerialPort::bytesReceived);
    const int secondOfLine = 240;  // bytes at 2400 baud, ten bits each
    ASSERT_EQ(platform::QtSerialPort::lineTimeMs(secondOfLine, {}), 1000);

    port.gatherFor(secondOfLine);
    ASSERT_TRUE(port.isGathering()) << "the serial library's read watch was not found";
    ASSERT_TRUE(pty.send(hexBytes("F9 00 01")));
    QTest::qWait(300);
    EXPECT_EQ(received.count(), 0);
    ASSERT_TRUE(pty.send(hexBytes("02 05")));
    EXPECT_TRUE(received.wait(3000));
    EXPECT_FALSE(port.isGathering());
    QByteArray got = port.read(64);
    EXPECT_EQ(got, hexBytes("F9 00 01 02 05"));

    received.clear();
    ASSERT_TRUE(pty.send(hexBytes("FF")));
    EXPECT_TRUE(received.wait(1000));
    EXPECT_EQ(port.read(64), hexBytes("FF"));
}

TEST(SerialPortGathering, LineTimeFollowsTheStopBitsAndRoundsUp) {
    EXPECT_EQ(platform::QtSerialPort::lineTimeMs(5, {2400, 1}), 21);  // 20.8 ms
    EXPECT_EQ(platform::QtSerialPort::lineTimeMs(5, {2400, 2}), 23);  // 22.9 ms
    EXPECT_EQ(platform::QtSerialPort::lineTimeMs(1, {9600, 1}), 2);   // 1.04 ms
}

TEST(SerialPortOpen, ReportsBusyForAHeldLineAndInvalidForAMissingOne) {
    PtyPair pty;
    ASSERT_TRUE(pty.isValid());
    platform::QtSerialPort first;
    ASSERT_EQ(first.open(pty.slavePath(), {}), OpenResult::Opened);
    QTemporaryDir dir;

    struct Case {
        const char* name;
        QString device;
        OpenResult expected;
    };
    const Case cases[] = {
        {"line held by another open", pty.slavePath(), OpenResult::Busy},
        {"no such device", dir.filePath(QStringLiteral("ttyNothing")), OpenResult::Invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::QtSerialPort second;
        EXPECT_EQ(second.open(c.device, {}), c.expected);
        EXPECT_FALSE(second.isOpen());
    }
    EXPECT_TRUE(first.isOpen());
}

// The console opens a link name; the test swaps the device behind it, as when an adapter is
// unplugged and plugged in.
TEST(SerialPortLoss, ClosesWhenTheLineGoesAwayAndReopensWhenItIsBack) {
    QTemporaryDir dir;
    const QString line = dir.filePath(QStringLiteral("line"));
    auto pty = std::make_unique<PtyPair>();
    ASSERT_TRUE(QFile::link(pty->slavePath(), line));

    platform::QtSerialPort port;
    switchlink::SwitchState state;
    platform::FixedClock clock;
    testing_support::RecordingEffects effects;
    switchlink::Opfx opfx{state, clock, effects};
    switchlink::FrameLink link{port, opfx};
    ASSERT_EQ(port.open(line, {}), OpenResult::Opened);
    QSignalSpy lost(&port, &platform::SerialPort::lineLost);
    QSignalSpy restored(&port, &platform::SerialPort::lineRestored);

    pty.reset();  // both ends closed: the device is gone
    EXPECT_TRUE(runUntil(link, [&] { return lost.count() > 0; }));
    EXPECT_FALSE(port.isOpen());
    settle(link, 300);
    EXPECT_EQ(lost.count(), 1) << "a closed port must not keep reporting the loss";

    pty = std::make_unique<PtyPair>();
    QFile::remove(line);
    ASSERT_TRUE(QFile::link(pty->slavePath(), line));
    EXPECT_TRUE(restored.wait(3 * platform::QtSerialPort::kReopenIntervalMs));
    EXPECT_TRUE(port.isOpen());

    ASSERT_TRUE(pty->send(hexBytes("F9 00 00 09 05 FF")));
    EXPECT_TRUE(runUntil(link, [&] { return state.portState[9] == 5; }));
}

}  // namespace
