/*
 * Times how long each port stays on the visible call lines; a tick rebuilds the start times, and
 * queries answer for that tick's time.
 */
#include "waiting_calls.h"

namespace keyboard {

void WaitingCallWatch::tick(
    const std::array<switchlink::CallDisplayLine, switchlink::kCallDisplayLines>& lines,
    const QDateTime& now) {
    now_ = now;
    anyOverdue_ = false;
    QMap<int, QDateTime> stillShown;
    for (int i = 0; i < switchlink::kVisibleCallDisplayLines; ++i) {
        const switchlink::CallDisplayLine& line = lines[i];
        overdueLines_[i] = false;
        if (line.text.isEmpty() || line.port < 0 || line.port >= switchlink::kNoPort) continue;
        if (!now.isValid()) continue;
        const QDateTime since = shownSince_.value(line.port, now);
        stillShown.insert(line.port, since);
        overdueLines_[i] = since.msecsTo(now) >= waitMs_;
        anyOverdue_ = anyOverdue_ || overdueLines_[i];
    }
    // A port missing from this tick loses its start time, so if it returns it waits from zero.
    shownSince_.swap(stillShown);
    // The clock sets the phase: 1200 ms / 500 is 2, even, so lit; 1700 ms gives 3, dark.
    blinkOn_ = anyOverdue_ && (now.toMSecsSinceEpoch() / kBlinkHalfPeriodMs) % 2 == 0;
}

bool WaitingCallWatch::portOverdue(int port) const {
    const auto found = shownSince_.constFind(port);
    return found != shownSince_.constEnd() && found->msecsTo(now_) >= waitMs_;
}

}  // namespace keyboard
