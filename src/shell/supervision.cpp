#include "supervision.h"

#include <QStringList>
#include <algorithm>

namespace shell {

using switchlink::kCallDisplayRing;
using switchlink::kCallLineBlue;
using switchlink::kCallLineRed;
using switchlink::kNoPort;
using switchlink::kVisibleCallDisplayLines;

using switchlink::kRingingState;
constexpr int kAlarmState = switchlink::kAlarmRingingState;

QString Supervision::weekdayText(const QDate& date) {
    static const QString names[] = {
        QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"),
        QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("日")};
    return QStringLiteral("星期") + names[date.dayOfWeek() - 1];
}

Rgb Supervision::weekdayColour(const QDate& date) {
    switch (date.dayOfWeek()) {
        case Qt::Sunday:
            return kSundayColour;
        case Qt::Saturday:
            return kSaturdayColour;
        default:
            return kWeekdayColour;
    }
}

QString Supervision::clockText(const QDateTime& now) {
    return now.toString(QStringLiteral("yyyy年MM月dd日 hh时mm分"));
}

QString Supervision::ringFile(int ringNo) { return QStringLiteral("ring%1.wav").arg(ringNo); }

void Supervision::setStandingWarning(const QString& text) {
    standingWarning_ = text;
    updateWarning(QDateTime());
}

void Supervision::setCondition(const QString& id, const QString& text) {
    const auto found = std::find_if(conditions_.begin(), conditions_.end(),
                                    [&id](const auto& condition) { return condition.first == id; });
    if (text.isEmpty()) {
        if (found != conditions_.end()) conditions_.erase(found);
    } else if (found != conditions_.end()) {
        found->second = text;
    } else {
        conditions_.push_back({id, text});
    }
    updateWarning(QDateTime());
}

void Supervision::notifyOnce(const QString& text) { notifyOnce(text, QDateTime()); }

void Supervision::notifyOnce(const QString& text, const QDateTime& now) {
    if (text.isEmpty()) return;
    if (std::any_of(notices_.begin(), notices_.end(),
                    [&text](const Notice& notice) { return notice.text == text; }))
        return;
    // A flood of messages must not grow without end; the oldest waiting ones matter least.
    if (static_cast<int>(notices_.size()) >= kNoticeQueueLimit)
        notices_.erase(notices_.begin() + 1);
    notices_.push_back({text, QDateTime()});
    updateWarning(now);
}

QString Supervision::conditionsText() const {
    QStringList texts;
    if (recorder_.hasPending()) texts << kRecordWriteFailedText;
    for (const auto& condition : conditions_) texts << condition.second;
    if (!standingWarning_.isEmpty()) texts << standingWarning_;
    return texts.join(QStringLiteral("  "));
}

void Supervision::updateWarning(const QDateTime& now) {
    // A notice runs its time only while it is shown; without a time it shows without starting.
    while (!notices_.empty() && notices_.front().shownSince.isValid() && now.isValid() &&
           notices_.front().shownSince.secsTo(now) >= kNoticeSeconds)
        notices_.pop_front();
    // A standing condition is never hidden by a passing notice: the condition comes first.
    const QString standing = conditionsText();
    if (notices_.empty()) {
        model_.warningText = standing;
        return;
    }
    if (!notices_.front().shownSince.isValid() && now.isValid()) notices_.front().shownSince = now;
    model_.warningText = standing.isEmpty()
                             ? notices_.front().text
                             : standing + QStringLiteral("  ") + notices_.front().text;
}

void Supervision::tick(const QDateTime& now) {
    updateClock(now);
    if (state_.dutyShown != QStringLiteral("Y")) {
        fillCallLines();
        chooseSound();
        removeAnsweredLines();
    }
    updateLink();
    watchSound(now);
    updateRecords(now);
    showAlarm();
}

void Supervision::watchSound(const QDateTime& now) {
    const QString problem = sound_.problem();
    if (problem == soundProblem_) return;
    soundProblem_ = problem;
    setCondition(QStringLiteral("sound"), problem.isEmpty() ? QString() : kSoundFailedText);
    if (!problem.isEmpty()) notifyOnce(kSoundFailedText + QStringLiteral("：") + problem, now);
}

void Supervision::showAlarm() {
    // Said first and beside anything else, a waiting call record or a notice included, so that no
    // other message hides it.
    if (!alarmShown()) return;
    const QString& alarm = soundProblem_.isEmpty() ? kAlarmShownText : kAlarmSilentText;
    model_.warningText =
        model_.warningText.isEmpty() ? alarm : alarm + QStringLiteral("  ") + model_.warningText;
}

void Supervision::updateClock(const QDateTime& now) {
    // The bar shows the minute: its texts are made again only when it turns (or the clock is set).
    const QDate date = now.date();
    const QTime time = now.time();
    const qint64 minute = date.toJulianDay() * 24 * 60 + time.hour() * 60 + time.minute();
    if (minute == clockMinute_) return;
    clockMinute_ = minute;
    model_.weekdayText = weekdayText(date);
    model_.weekdayColour = weekdayColour(date);
    model_.clockText = clockText(now);
}

void Supervision::fillCallLines() {
    auto& index = state_.callDisplayIndex;
    for (int i = 0; i < kVisibleCallDisplayLines; ++i) {
        switchlink::CallDisplayLine& line = state_.callLines[i];
        if (!line.text.isEmpty()) continue;
        // An entry without text (a reset notice clears part of the ring, not its indexes) is
        // passed over: taken as a line it would hold that line empty and push the call after it
        // one line down.
        while (index[0] != index[1] && state_.callDisplayText[index[1]].isEmpty())
            index[1] = (index[1] + 1) % kCallDisplayRing;
        if (index[0] == index[1]) continue;
        const int r = index[1];
        line.text = state_.callDisplayText[r];
        line.port = state_.callDisplayPort[r];
        index[1] = (r + 1) % kCallDisplayRing;
        const int portState = state_.portState[line.port];
        if (portState == kAlarmState) line.colour = kCallLineRed;
        if (portState == kRingingState) line.colour = kCallLineBlue;
        state_.alertPending = 1;
    }
}

void Supervision::chooseSound() {
    if (state_.alertPending != 1) return;
    state_.alertPending = 0;
    const auto first = state_.callLines.begin();
    const bool alarm = std::any_of(first, first + kVisibleCallDisplayLines,
                                   [](const auto& line) { return line.colour == kCallLineRed; });
    // The ring switch silences rings only; an alarm always sounds.
    if (alarm) {
        sound_.playLoop(kAlarmFile);
        playing_ = kAlarmFile;
    } else if (state_.ringSwitchText == switchlink::kRingOnText) {
        if (state_.ringNo >= 1 && state_.ringNo <= 8) {
            playing_ = ringFile(state_.ringNo);
            sound_.playLoop(playing_);
        } else {
            sound_.beep();
        }
    } else if (playing_ == kAlarmFile) {
        // The alarm line went while rings are off: the alarm must not loop on for the other lines.
        sound_.stopSound(platform::kStopSound);
        playing_.clear();
    }
}

bool Supervision::alarmShown() const {
    const auto first = state_.callLines.begin();
    return std::any_of(first, first + kVisibleCallDisplayLines, [](const auto& line) {
        return !line.text.isEmpty() && line.colour == kCallLineRed;
    });
}

void Supervision::removeAnsweredLines() {
    auto& lines = state_.callLines;
    bool removed = false;
    for (int i = 0; i < kVisibleCallDisplayLines; ++i) {
        const int p = lines[i].port;
        // Ports from 500 up share the empty marker's number and are never taken away here.
        if (p < 0 || p >= kNoPort) continue;
        int s = state_.portState[p];
        if (s == kAlarmState) s = kRingingState;
        if (s == kRingingState) continue;
        // Move the lines below up by one; the freed last line ends empty and blue. The line that
        // moves into place i waits for the next tick.
        for (int j = i; j < kVisibleCallDisplayLines; ++j) {
            lines[switchlink::kCallDisplayLines - 1].colour = kCallLineBlue;
            lines[j] = lines[j + 1];
        }
        removed = true;
    }
    if (!removed) return;
    const auto first = lines.begin();
    const bool allEmpty = std::all_of(first, first + kVisibleCallDisplayLines,
                                      [](const auto& line) { return line.text.isEmpty(); });
    if (allEmpty) {
        sound_.stopSound(platform::kStopSound);
        playing_.clear();
        state_.alertPending = 0;
    } else {
        state_.alertPending = 1;
    }
}

void Supervision::updateLink() {
    if (state_.heartbeatAge < kHeartbeatAgeLimit) ++state_.heartbeatAge;
    const bool alive = state_.heartbeatAge <= kHeartbeatTicksAllowed;
    model_.linkText = alive ? kLinkNormalText : kLinkLostText;
    model_.linkColour = alive ? kLinkNormalColour : kLinkLostColour;
    if (state_.heartbeatToggle == 0)
        model_.circleFill = kCircleIdle;
    else
        model_.circleFill =
            state_.readDoneMark == switchlink::kReadDoneMark ? kCircleRead : kCircleUnread;
}

void Supervision::updateRecords(const QDateTime& now) {
    recorder_.recordEndedCalls(now);
    if (recorder_.file().takeFileReplaced()) notifyOnce(kRecordFileReplacedText, now);
    if (recorder_.file().takeTornTail()) notifyOnce(kRecordFileTornText, now);
    updateWarning(now);
}

}  // namespace shell
