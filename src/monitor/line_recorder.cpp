/*
 * Observes the link, counting what passes and, while capturing, keeping a bounded list of entries.
 * Each callback updates its counters first and only then decides whether to keep an entry, so the
 * counters do not depend on the monitor being open. Entries hold raw bytes; they are put into
 * words only when traceLine is called for the view or for the saved file. Clearing affects the
 * history and its total, not the counters.
 */
#include "line_recorder.h"

#include <QElapsedTimer>
#include <QSaveFile>
#include <QStringList>

namespace monitor {

namespace {

// The timer is held by shared pointer so that copies of the returned function count from the same
// start.
LineRecorder::Monotonic steadyMilliseconds() {
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->elapsed(); };
}

}  // namespace

// Both references are kept, so the state and the clock must outlive the recorder. The state is
// read when a line is formatted, so an old entry shows the port's number text as it is then.
LineRecorder::LineRecorder(const switchlink::SwitchState& state, const platform::Clock& clock,
                           Monotonic monotonic)
    : state_(state),
      clock_(clock),
      monotonic_(monotonic ? std::move(monotonic) : steadyMilliseconds()) {}

void LineRecorder::setCapturing(bool capturing) {
    // Only the change from off to on empties the history; a repeated call with true leaves a
    // running capture alone.
    if (capturing && !capturing_) clear();
    capturing_ = capturing;
    if (!capturing) clear();  // the memory goes with the window
}

void LineRecorder::clear() {
    history_.clear();
    // Must be reset together with the history, since a screen works out what is new from this
    // total.
    capturedTotal_ = 0;
}

void LineRecorder::keep(LineEntry entry) {
    entry.time = clock_.now();
    history_.push_back(std::move(entry));
    // The 10001st entry pushes out the oldest, yet the total still rises, which tells a reader how
    // much it has missed.
    if (static_cast<int>(history_.size()) > kHistoryLimit) history_.pop_front();
    ++capturedTotal_;
}

void LineRecorder::frameReceived(const std::uint8_t* frame, int length, bool known) {
    const InKind kind = incomingKind(frame, length);
    // The caller's verdict overrides the kind: a frame it did not accept is counted as unknown
    // whatever its bytes look like.
    ++counters_.framesIn[static_cast<int>(known ? kind : InKind::Unknown)];
    if (!known) ++counters_.unknownFrames;
    if (known && kind == InKind::Heartbeat) {
        const qint64 at = monotonic_();
        // The first heartbeat has nothing to be measured from and only sets the mark. Heartbeats
        // at 1000, 3000 and 7000 give intervals of 2000 and 4000: average 3000, longest 4000. The
        // monotonic clock keeps a change of the wall clock out of these figures.
        if (lastHeartbeatAt_ >= 0) {
            const qint64 interval = at - lastHeartbeatAt_;
            counters_.lastHeartbeatMs = interval;
            counters_.longestHeartbeatMs = std::max(counters_.longestHeartbeatMs, interval);
            counters_.heartbeatIntervalSumMs += interval;
            ++counters_.heartbeatIntervals;
        }
        lastHeartbeatAt_ = at;
    }
    if (!capturing_) return;
    // The byte array copies the frame, so the entry does not depend on the caller's buffer. The
    // empty time is filled in by keep.
    keep({{},
          Direction::In,
          LineEntry::Type::Frame,
          QByteArray(reinterpret_cast<const char*>(frame), length),
          known,
          0});
}

void LineRecorder::junkDropped(int count) {
    counters_.junkBytes += count;
    if (capturing_) keep({{}, Direction::In, LineEntry::Type::Junk, {}, false, count});
}

void LineRecorder::frameSent(const QByteArray& frame) {
    ++counters_.framesOut;
    if (capturing_) keep({{}, Direction::Out, LineEntry::Type::Frame, frame, true, 0});
}

void LineRecorder::bytesOverrun(qint64 count) {
    counters_.overrunBytes += count;
    if (capturing_) keep({{}, Direction::In, LineEntry::Type::Overrun, {}, false, count});
}

void LineRecorder::linkTick(bool alive) {
    // Counts the change, not the state: alive, lost, lost, alive, lost makes two losses. As
    // linkAlive_ starts true, a link that is down at the first tick counts as one.
    if (linkAlive_ && !alive) ++counters_.linkLosses;
    linkAlive_ = alive;
}

QString LineRecorder::traceLine(const LineEntry& e) const {
    const QString time = e.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    const QString direction =
        e.direction == Direction::In ? QStringLiteral("收") : QStringLiteral("发");
    switch (e.type) {
        case LineEntry::Type::Junk:
            return QStringLiteral("%1  %2  杂散字节 %3 个").arg(time, direction).arg(e.count);
        case LineEntry::Type::Overrun:
            return QStringLiteral("%1  %2  接收积压溢出 丢弃 %3 字节")
                .arg(time, direction)
                .arg(e.count);
        case LineEntry::Type::Frame:
            break;
    }
    const auto* f = reinterpret_cast<const std::uint8_t*>(e.bytes.constData());
    const int n = static_cast<int>(e.bytes.size());
    QString meaning = e.direction == Direction::In ? incomingMeaning(f, n, state_)
                                                   : outgoingMeaning(e.bytes, state_);
    // A frame the link refused may still decode to a meaning here, so it is marked as unknown; the
    // test avoids saying so twice.
    if (e.direction == Direction::In && !e.known && !meaning.startsWith(QStringLiteral("未知帧")))
        meaning = QStringLiteral("未知帧 ") + meaning;
    // The hex goes through frameHex, so the view and the saved file both get the masked form.
    // Passing all four strings in one call keeps a percent sign in one of them from being taken as
    // a placeholder.
    return QStringLiteral("%1  %2  %3  %4")
        .arg(time, direction, frameHex(f, n, e.direction), meaning);
}

QString LineRecorder::countersText() const {
    const LineCounters& c = counters_;
    QStringList in;
    for (int k = 0; k < kInKindCount; ++k)
        if (c.framesIn[k])
            in << inKindText(static_cast<InKind>(k)) + QStringLiteral(" %1").arg(c.framesIn[k]);
    auto ms = [](qint64 v) {
        // A negative value stands for no measurement yet. The longest interval starts at 0, so
        // countersText passes -1 for it until an interval exists.
        return v < 0 ? QStringLiteral("-") : QStringLiteral("%1毫秒").arg(v);
    };
    return QStringLiteral(
               "收到帧：%1\n发出帧：%2  杂散字节：%3  未知帧：%4  溢出字节：%5\n"
               "心跳间隔：最近 %6  平均 %7  最长 %8\n通信中断次数：%9")
        .arg(in.isEmpty() ? QStringLiteral("无") : in.join(QStringLiteral("  ")))
        .arg(c.framesOut)
        .arg(c.junkBytes)
        .arg(c.unknownFrames)
        .arg(c.overrunBytes)
        .arg(ms(c.lastHeartbeatMs), ms(c.averageHeartbeatMs()),
             ms(c.heartbeatIntervals ? c.longestHeartbeatMs : -1))
        .arg(c.linkLosses);
}

QString LineRecorder::traceText(const QDateTime& savedAt) const {
    QString text = QStringLiteral("# 线路监视记录 保存于 %1\n")
                       .arg(savedAt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    // The counters span several lines, and each needs its own mark to stay apart from the entries
    // below.
    for (const QString& line : countersText().split(QLatin1Char('\n')))
        text += QStringLiteral("# ") + line + QLatin1Char('\n');
    text += QStringLiteral("# 时间  方向  字节(十六进制)  含义\n");
    for (const LineEntry& e : history_) text += traceLine(e) + QLatin1Char('\n');
    return text;
}

// The file at path is replaced only by a successful commit, so a failed or partial write leaves an
// earlier trace there intact.
bool saveTrace(const QString& text, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace monitor
