// What the line carried: counters since start-up, always kept, and the frames in and out since
// the line monitor was opened, kept only while it is open.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <array>
#include <deque>
#include <functional>

#include "frame_meaning.h"
#include "link/link_observer.h"
#include "link/switch_state.h"
#include "platform/clock.h"

namespace monitor {

struct LineEntry {
    enum class Type { Frame, Junk, Overrun };
    QDateTime time;
    Direction direction = Direction::In;
    Type type = Type::Frame;
    QByteArray bytes;  // the frame; empty for junk and overrun
    bool known = true;
    qint64 count = 0;  // bytes dropped, for junk and overrun
};

struct LineCounters {
    std::array<qint64, kInKindCount> framesIn{};
    qint64 framesOut = 0;
    qint64 junkBytes = 0;
    qint64 unknownFrames = 0;
    qint64 overrunBytes = 0;
    qint64 linkLosses = 0;
    // Milliseconds between heartbeats: the last, the longest, and their sum and count.
    qint64 lastHeartbeatMs = -1;
    qint64 longestHeartbeatMs = 0;
    qint64 heartbeatIntervalSumMs = 0;
    qint64 heartbeatIntervals = 0;

    qint64 averageHeartbeatMs() const {
        return heartbeatIntervals ? heartbeatIntervalSumMs / heartbeatIntervals : -1;
    }
};

class LineRecorder final : public switchlink::LinkObserver {
  public:
    static constexpr int kHistoryLimit = 10000;
    // Milliseconds on a clock that never goes back.
    using Monotonic = std::function<qint64()>;

    LineRecorder(const switchlink::SwitchState& state, const platform::Clock& clock,
                 Monotonic monotonic = {});

    // While capturing, frames are kept with their time (the monitor window is open); otherwise
    // only counted. Starting a capture empties the history.
    void setCapturing(bool capturing);
    bool capturing() const { return capturing_; }
    void clear();

    const std::deque<LineEntry>& history() const { return history_; }
    // Entries captured since start of this capture, dropped ones included: tells a screen what is
    // new since it last looked.
    qint64 capturedTotal() const { return capturedTotal_; }
    const LineCounters& counters() const { return counters_; }

    // From the supervision tick: counts the changes of the link from alive to lost.
    void linkTick(bool alive);

    // One line of the text trace: time to the millisecond, direction, hex bytes, meaning.
    QString traceLine(const LineEntry& entry) const;
    // The whole trace with a heading and the counters.
    QString traceText(const QDateTime& savedAt) const;
    QString countersText() const;

    void frameReceived(const std::uint8_t* frame, int length, bool known) override;
    void junkDropped(int count) override;
    void frameSent(const QByteArray& frame) override;
    void bytesOverrun(qint64 count) override;

  private:
    void keep(LineEntry entry);

    const switchlink::SwitchState& state_;
    const platform::Clock& clock_;
    Monotonic monotonic_;
    bool capturing_ = false;
    std::deque<LineEntry> history_;
    qint64 capturedTotal_ = 0;
    LineCounters counters_;
    qint64 lastHeartbeatAt_ = -1;
    bool linkAlive_ = true;
};

// Writes the trace to a temporary file beside `path`, then renames it; false when it cannot.
bool saveTrace(const QString& text, const QString& path);

}  // namespace monitor
