// The link under the faults of a real line: a switch flooding state frames at full line rate for
// a long time, and a serial device that is not there when the console starts.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "link/frame_link.h"
#include "support/pty_pair.h"
#include "support/serial_console.h"

#ifdef SWITCH_SIM_PATH
#include "support/switch_sim_process.h"
#endif

namespace {

using platform::OpenResult;
using testing_support::hexBytes;

// Runs the event loop only (no link tick) until done() holds or the deadline passes; each() runs
// after every turn.
bool processUntil(const std::function<bool()>& done, int deadlineMs,
                  const std::function<void()>& each = {}) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > deadlineMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (each) each();
    }
    return true;
}

#ifdef SWITCH_SIM_PATH

// Twenty seconds of state frames back to back at 2400 baud: twice what one frame per 50 ms took.
// Frames are applied as they arrive, so nothing piles up at the port or in the ring however long
// the flood lasts.
TEST(LineFlood, TwentySecondsAtLineRateAreAppliedAsFastAsTheyArrive) {
    testing_support::SerialLink parts;
    testing_support::SwitchSimProcess sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--heartbeat-ms"), QStringLiteral("0")}))
        << sim.failure();
    ASSERT_EQ(parts.port.open(sim.consoleSide(), {}), OpenResult::Opened);

    constexpr int kSeconds = 20;
    constexpr int kSent = kSeconds * 240 / 6;
    sim.write("scenario flood " + QByteArray::number(kSeconds));
    qint64 mostWaiting = 0;
    const bool finished =
        processUntil([&] { return sim.logged("ok") && parts.link.framesCut() == kSent; }, 60000,
                     [&] {
                         mostWaiting = std::max(mostWaiting, parts.port.bytesAvailable() +
                                                                 parts.link.ring().unreadCount());
                     });

    ASSERT_TRUE(finished) << parts.link.framesCut() << " of " << kSent << " frames applied";
    EXPECT_TRUE(sim.logged("flood sent " + QByteArray::number(kSent) + " frames"));
    // What waits is at most a frame or two in the making, never a backlog.
    EXPECT_LE(mostWaiting, 64);
    EXPECT_EQ(parts.link.overrunBytes(), 0);
}

#endif

// Random bytes on a real line that end in an unfinished call display: the port state frame that
// follows is applied, not taken for the call display's tail.
TEST(LineNoise, AStateFrameAfterNoiseEndingInACallDisplayStartIsApplied) {
    testing_support::PtyPair pty;
    ASSERT_TRUE(pty.isValid());
    testing_support::SerialLink parts;
    ASSERT_EQ(parts.port.open(pty.slavePath(), {}), OpenResult::Opened);
    std::uint32_t x = 2024;
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        QByteArray noise;
        for (int i = 0; i < 1200; ++i) {
            x = x * 1103515245u + 12345u;
            noise.append(char(x >> 24));
        }
        const int port = run % 10;
        parts.state.portState[port] = 0;
        // Whatever the noise left unfinished ends at an end byte; then the unfinished 0xFA.
        ASSERT_TRUE(
            pty.send(noise + hexBytes("FF FA") +
                     hexBytes("F9 00 00 00 05 FF").replace(3, 1, QByteArray(1, char(port)))));
        EXPECT_TRUE(processUntil([&] { return parts.state.portState[port] == 5; }, 3000));
    }
}

// A USB adapter plugged in after the console started: the port is tried every two seconds from
// the start, and once the device is there the frames flow.
TEST(LateDevice, IsOpenedWhenItAppearsAndFramesFlow) {
    testing_support::PtyPair pty;
    ASSERT_TRUE(pty.isValid());
    QTemporaryDir dir;
    const QString device = dir.filePath(QStringLiteral("ttyUSB0"));
    testing_support::SerialLink parts;
    QSignalSpy restored(&parts.port, &platform::SerialPort::lineRestored);

    EXPECT_EQ(parts.port.open(device, {}), OpenResult::Invalid);
    EXPECT_FALSE(parts.port.isOpen());

    ASSERT_EQ(::symlink(qPrintable(pty.slavePath()), qPrintable(device)), 0);
    ASSERT_TRUE(restored.wait(3 * platform::QtSerialPort::kReopenIntervalMs));
    ASSERT_TRUE(parts.port.isOpen());

    ASSERT_TRUE(pty.send(hexBytes("F9 00 01 02 05 FF")));
    EXPECT_TRUE(processUntil([&] { return parts.state.portState[12] == 5; }, 5000));
}

}  // namespace
