// The line recorder on a real frame link: counters since start-up, the history only while
// capturing, and a saved trace that shows what was on the line.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "link/frames.h"
#include "monitor/line_recorder.h"
#include "support/console_fixture.h"

namespace {

using testing_support::hexBytes;

// Joins a recorder to a frame link over a fake serial port, so bytes follow the path port, link,
// recorder. feed() puts bytes in the port and ticks the link until it has no more work; sent
// frames reach the recorder through the same observer hook. Time comes from two sources the tests
// set by hand: ms for the gaps between heartbeats, and the clock for the date in a trace. Counters
// run from the start, while history needs setCapturing(true) before the traffic.
class RecordedLink : public testing_support::LinkParts<testing_support::FakeSerialPort> {
  public:
    RecordedLink() {
        port.open(QStringLiteral("/dev/fake"), {});
        link.setObserver(&recorder);
    }
    // The link belongs to the base class and outlives the recorder, a member of this class, so it
    // must let go of the pointer first.
    ~RecordedLink() { link.setObserver(nullptr); }

    void feed(const char* hex) {
        port.feed(hexBytes(hex));
        // One tick need not use up all the input, so the loop runs until tick() reports nothing
        // left.
        while (link.tick()) {
        }
    }

    qint64 ms = 0;
    // The callback reads ms at each call, so assigning to ms moves time forward without waiting.
    monitor::LineRecorder recorder{state, clock, [this] { return ms; }};
};

TEST(LineRecorder, CountsWithoutKeepingFramesWhileTheMonitorIsClosed) {
    RecordedLink line;
    line.feed("FD 00 00 00 00 FF");
    line.ms = 900;
    line.feed("FD 00 00 00 00 FF");
    line.ms = 1400;
    line.feed("FD 00 00 00 00 FF");
    line.feed("F9 00 01 02 05 FF");
    line.link.send(switchlink::keyPressFrame(1, 12));
    const monitor::LineCounters& c = line.recorder.counters();
    EXPECT_EQ(c.framesIn[static_cast<int>(monitor::InKind::Heartbeat)], 3);
    EXPECT_EQ(c.framesIn[static_cast<int>(monitor::InKind::PortState)], 1);
    EXPECT_EQ(c.framesOut, 1);
    // Heartbeats at 0, 900 and 1400 ms leave gaps of 900 and 500. The last is 500, the longest 900
    // and the average (900 + 500) / 2 = 700; the first heartbeat adds no gap.
    EXPECT_EQ(c.lastHeartbeatMs, 500);
    EXPECT_EQ(c.longestHeartbeatMs, 900);
    EXPECT_EQ(c.averageHeartbeatMs(), 700);
    EXPECT_TRUE(line.recorder.history().empty());
    EXPECT_EQ(line.recorder.capturedTotal(), 0);
}

TEST(LineRecorder, CountsLinkLossesOnTheTick) {
    RecordedLink line;
    // Only a change from alive to dead is a loss. Three of these ticks are dead, but the second
    // and third form one outage, so the count is 2.
    for (bool alive : {true, false, false, true, false, true}) line.recorder.linkTick(alive);
    EXPECT_EQ(line.recorder.counters().linkLosses, 2);
}

TEST(LineRecorder, HistoryKeepsOnlyTheNewestEntries) {
    RecordedLink line;
    line.recorder.setCapturing(true);
    for (int i = 0; i < monitor::LineRecorder::kHistoryLimit + 5; ++i)
        line.link.send(switchlink::keyPressFrame(1, i % 400));
    EXPECT_EQ(static_cast<int>(line.recorder.history().size()),
              monitor::LineRecorder::kHistoryLimit);
    // The total goes on counting past the limit, so it exceeds the history size by the five
    // entries pushed out.
    EXPECT_EQ(line.recorder.capturedTotal(), monitor::LineRecorder::kHistoryLimit + 5);
    line.recorder.setCapturing(false);
    EXPECT_TRUE(line.recorder.history().empty());
}

// The hex column of each frame line of a trace, by direction.
struct TraceFrames {
    QByteArray in;
    QByteArray out;
    QStringList meanings;
    int junkLines = 0;
};

// Turns a saved trace back into raw bytes, so the test can compare it with the traffic rather than
// with its layout.
TraceFrames readTrace(const QString& text) {
    TraceFrames frames;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1Char('#'))) continue;
        // Columns are parted by two spaces, while hex bytes and the date and time are parted by
        // one, so those stay whole.
        const QStringList columns = line.split(QStringLiteral("  "));
        // A stray-byte note has no separate hex and meaning columns, which is how it is told from
        // a frame.
        if (columns.size() < 4) {
            ++frames.junkLines;
            continue;
        }
        // fromHex skips characters that are not hex digits, so a masked byte would vanish and
        // shorten the frame. Reading ** as 00 keeps its place.
        const QByteArray bytes = QByteArray::fromHex(columns[2].toLatin1().replace("**", "00"));
        (columns[1] == QStringLiteral("收") ? frames.in : frames.out) += bytes;
        frames.meanings << columns[3];
    }
    return frames;
}

TEST(LineRecorder, SavedTraceShowsWhatWasOnTheLine) {
    RecordedLink line;
    line.state.portNumberText[12] = QStringLiteral("8012");
    line.recorder.setCapturing(true);
    line.clock.set(QDateTime(QDate(2024, 1, 1), QTime(9, 5, 0, 123)));
    line.feed("FD 00 00 00 00 FF");
    line.recorder.junkDropped(2);  // as the cutter reports bytes outside frames
    line.feed("F9 00 01 02 05 FF");
    line.feed("FA 01 00 01 02 55 45 FF");
    line.link.send(switchlink::keyPressFrame(1, 12));
    line.link.send(*switchlink::passwordFrame(1, QStringLiteral("654321")));

    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("trace.txt"));
    ASSERT_TRUE(monitor::saveTrace(line.recorder.traceText(line.clock.now()), path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());

    const TraceFrames frames = readTrace(text);
    EXPECT_EQ(frames.in, hexBytes("FD 00 00 00 00 FF F9 00 01 02 05 FF FA 01 00 01 02 55 45 FF"));
    QByteArray sent =
        switchlink::keyPressFrame(1, 12) + *switchlink::passwordFrame(1, QStringLiteral("654321"));
    // The key press frame takes 7 bytes, so the password frame starts at index 7 and its digits,
    // bytes 2 to 4, lie at 9, 10 and 11. They are zeroed to match what readTrace() makes of the
    // mask.
    sent[7 + 2] = sent[7 + 3] = sent[7 + 4] = 0;  // the password digits are masked
    EXPECT_EQ(frames.out, sent);
    EXPECT_EQ(frames.junkLines, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("杂散字节 2 个")));
    EXPECT_TRUE(frames.meanings.contains(QStringLiteral("端口8012 状态 5 通话")));
    EXPECT_TRUE(frames.meanings.contains(QStringLiteral("修改密码")));
    EXPECT_TRUE(text.contains(QStringLiteral("2024-01-01 09:05:00.123")));
    EXPECT_FALSE(text.contains(QStringLiteral("65 43 21")));
}

TEST(LineRecorder, TraceToAnUnwritablePathFailsWithoutAFile) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("missing/trace.txt"));
    // The parent folder does not exist, and saving must report failure rather than create it.
    EXPECT_FALSE(monitor::saveTrace(QStringLiteral("x"), path));
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
