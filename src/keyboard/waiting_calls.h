// Calls left waiting on the call display: after a set time their line and their port key blink
// until the call is answered or leaves the display.
#pragma once

#include <QDateTime>
#include <QMap>
#include <array>

#include "link/switch_state.h"

namespace keyboard {

class WaitingCallWatch {
  public:
    static constexpr int kDefaultWaitSeconds = 20;
    // One second a cycle: half shown, half not.
    static constexpr int kBlinkHalfPeriodMs = 500;

    explicit WaitingCallWatch(int waitSeconds = kDefaultWaitSeconds)
        : waitMs_(qint64(waitSeconds) * 1000) {}

    // Looks at the visible call-display lines at `now`: remembers when each port's line first
    // showed, forgets ports no longer shown and works out what blinks at this moment. Without a
    // valid time it only forgets (the caller reads the clock only while a call is shown).
    void tick(const std::array<switchlink::CallDisplayLine, switchlink::kCallDisplayLines>& lines,
              const QDateTime& now);

    // Waiting longer than the set time (whether or not this is the lit half of the blink).
    bool lineOverdue(int line) const { return overdueLines_[line]; }
    bool portOverdue(int port) const;
    // The lit half of the slow blink.
    bool blinkOn() const { return blinkOn_; }
    bool anyOverdue() const { return anyOverdue_; }
    int waitSeconds() const { return static_cast<int>(waitMs_ / 1000); }

  private:
    qint64 waitMs_;
    QMap<int, QDateTime> shownSince_;
    std::array<bool, switchlink::kVisibleCallDisplayLines> overdueLines_{};
    bool anyOverdue_ = false;
    bool blinkOn_ = false;
    QDateTime now_;
};

}  // namespace keyboard
