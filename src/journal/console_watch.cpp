/*
 * Compares the shared switch state and the call-record counters with copies kept from the previous
 * pass, and hands the differences to the event sink as journal events. begin() fills those copies
 * and has to run before the first tick(), or what was already on screen would be reported as new.
 * Each tick then runs the watchers one after another; a watcher compares, reports and stores the
 * new value for the next round. Frames take a separate path: frameSent() sorts them by first byte
 * and length, and keeps state between calls only while an identification text is being collected.
 */
#include "console_watch.h"

#include "link/protocol.h"
#include "monitor/frame_meaning.h"

namespace journal {

namespace {

using switchlink::kCallDisplayRing;
using switchlink::kMissedCallCapacity;
// Upper bound for ports on the call display. It has its own name because journal::kNoPort, the
// mark for an event without a port, is a different constant.
constexpr int kNoCallLinePort = switchlink::kNoPort;
using switchlink::kPortCount;
using switchlink::kVisibleCallDisplayLines;

// Compared with the port state modulo 16, so states 0, 16 and 32 all count as idle.
constexpr int kIdleStateCode = 0;
constexpr int kAlarmState = switchlink::kAlarmRingingState;
// The console's one word for an alarm call, in the journal as on the status bar.
const QString kAlarmWord = QStringLiteral("报警");

bool endsWithEither(const QString& text, const char16_t* a, const char16_t* b) {
    return text.endsWith(QString::fromUtf16(a)) || text.endsWith(QString::fromUtf16(b));
}

}  // namespace

// 1000 ms gives 1 second and 1001 ms gives 2. A negative span, as after the clock was set back,
// takes the under-a-second text.
QString outageText(qint64 milliseconds) {
    if (milliseconds < 1000) return QStringLiteral("中断不到1秒");
    // Whole seconds rounded up: an outage of 1.5 s was not one of 1 s.
    return QStringLiteral("中断 %1 秒").arg((milliseconds + 999) / 1000);
}

// Only references are kept, so the state, names, records and sink must outlive this object.
ConsoleWatch::ConsoleWatch(const switchlink::SwitchState& state, const store::NameFile& names,
                           const store::CallRecordFile& records, EventSink& sink)
    : state_(state), names_(names), records_(records), sink_(sink) {}

JournalEvent ConsoleWatch::portEvent(const QDateTime& now, EventKind kind, int port,
                                     const QString& detail) const {
    JournalEvent event{now, kind, port, {}, {}, detail};
    // Ports decoded from frames or read from the ring can lie outside the tables. Such an event
    // keeps its port number but has an empty number text and name.
    if (port >= 0 && port < kPortCount) {
        event.number = state_.portNumberText[port];
        event.name = names_.name(port);
    }
    return event;
}

void ConsoleWatch::emitEvent(const QDateTime& now, EventKind kind, const QString& detail) {
    sink_.record(JournalEvent{now, kind, journal::kNoPort, {}, {}, detail});
}

// Keeps display order and duplicates; watchCalls() relies on duplicates to count equal lines
// separately.
QVector<ConsoleWatch::ShownLine> ConsoleWatch::shownLines() const {
    QVector<ShownLine> lines;
    for (int i = 0; i < kVisibleCallDisplayLines; ++i) {
        const auto& line = state_.callLines[i];
        if (!line.text.isEmpty() && line.port >= 0 && line.port < kNoCallLinePort)
            lines.push_back({line.port, line.text});
    }
    return lines;
}

ConsoleWatch::ConsoleSettings ConsoleWatch::consoleSettings() const {
    return {state_.keyboardNo, state_.commPortNo, state_.ringNo, state_.ringSwitchText};
}

void ConsoleWatch::begin(bool linkAlive, bool portOpen) {
    // Index 1 is the reading end of the call-display ring. Entries before it count as already
    // seen, so the first tick reports only what is taken after this point.
    displayRead_ = state_.callDisplayIndex[1];
    lines_ = shownLines();
    missedCount_ = state_.missedCount;
    // Kept beside the count because a full list takes new calls without growing.
    lastMissed_ = missedCount_ > 0 ? state_.missedCalls[missedCount_ - 1] : QString();
    recordCount_ = records_.callRecordCount();
    pendingRecords_ = records_.pendingCount();
    linkAlive_ = linkAlive;
    portOpen_ = portOpen;
    portStatus_.clear();  // the port's first status is reported by the first tick
    readText_ = state_.readProgressText;
    settings_ = consoleSettings();
}

void ConsoleWatch::tick(const QDateTime& now, bool linkAlive, bool portOpen) {
    // All events of one tick carry the same time, so this order of calls alone decides how they
    // follow one another in the journal.
    watchCalls(now);
    watchRecords(now);
    watchPort(now, portOpen);
    watchLink(now, linkAlive);
    watchRead(now);
    watchSettings(now);
}

// Works in three stages: entries taken from the ring, lines that left the display, and new missed
// calls. The second stage collects the lines that rang out, and the third uses them to find the
// port of a missed call.
void ConsoleWatch::watchCalls(const QDateTime& now) {
    // Lines taken from the call-display ring since the last tick were shown.
    for (int r = displayRead_; r != state_.callDisplayIndex[1]; r = (r + 1) % kCallDisplayRing) {
        const int port = state_.callDisplayPort[r];
        // The range check comes first because the port indexes the state table. The alarm test
        // compares the whole state value, unlike the idle test below, which uses only its
        // remainder by 16.
        const bool alarm = port >= 0 && port < kPortCount && state_.portState[port] == kAlarmState;
        const QString text = state_.callDisplayText[r].trimmed();
        if (state_.callDisplayText[r].isEmpty()) continue;  // passed over, never shown
        sink_.record(
            alarm ? portEvent(now, EventKind::AlarmShown, port, kAlarmWord + u' ' + text)
                  : portEvent(now, EventKind::CallShown, port, QStringLiteral("来电 ") + text));
    }
    displayRead_ = state_.callDisplayIndex[1];

    // A line that left the display while its port is still busy was answered; one whose port
    // went idle rang out and reaches the missed-call list instead.
    const QVector<ShownLine> now_lines = shownLines();
    // Each old line uses up one equal line of the new display. With A, A, B before and A, B now,
    // the first A and the B find a partner, and the second A counts as gone.
    QVector<ShownLine> remaining = now_lines;
    QVector<ShownLine> rangOut;
    for (const ShownLine& line : lines_) {
        const int at = remaining.indexOf(line);
        if (at >= 0) {
            remaining.remove(at);
            continue;
        }
        // A port at or above kPortCount has no state to look up, so its line is treated as rung
        // out.
        if (line.port < kPortCount && state_.portState[line.port] % 16 != kIdleStateCode)
            sink_.record(portEvent(now, EventKind::CallAnswered, line.port, line.text.trimmed()));
        else
            rangOut.push_back(line);
    }
    // Replaced only after the comparison, which needs the previous display.
    lines_ = now_lines;

    // New missed calls: the list grew, or, when full, its newest entry changed.
    QVector<int> added;
    const int count = state_.missedCount;
    // With 3 entries known and 5 present, indexes 3 and 4 are new. A list that shrank adds nothing
    // here, and the lower count becomes the new base.
    if (count > missedCount_) {
        for (int i = missedCount_; i < count; ++i) added << i;
    } else if (count == kMissedCallCapacity && count > 0 &&
               state_.missedCalls[count - 1] != lastMissed_) {
        added << count - 1;
    }
    missedCount_ = count;
    lastMissed_ = count > 0 ? state_.missedCalls[count - 1] : QString();
    for (const int index : added) {
        const QString& entry = state_.missedCalls[index];
        const bool alarm = state_.missedCallAlarm[index];
        const EventKind kind = alarm ? EventKind::AlarmMissed : EventKind::CallMissed;
        const QString detail =
            (alarm ? kAlarmWord + QStringLiteral("未接 ") : QString()) + entry.trimmed();
        // The port is worked out from the entry's text: first from the lines that rang out in this
        // tick, where the last match wins, then from the ring, where the search stops at the first
        // match.
        int port = journal::kNoPort;
        for (const ShownLine& line : rangOut)
            if (entry.endsWith(line.text)) port = line.port;
        // The list entry ends with the port's last call-display line, which may have left the
        // screen on another tick: look for it in the call-display ring, newest first.
        for (int back = 1; port == journal::kNoPort && back <= kCallDisplayRing; ++back) {
            // Adding the ring size keeps the index from going negative: with the writing end at 0,
            // one step back gives the last slot. The final step, a full ring back, lands on the
            // writing end itself.
            const int r = (state_.callDisplayIndex[0] - back + kCallDisplayRing) % kCallDisplayRing;
            const QString& text = state_.callDisplayText[r];
            // The texts are compared untrimmed, as both were stored. The empty check is needed
            // because every string ends with an empty one, so an unused slot would match any
            // entry.
            if (!text.isEmpty() && entry.endsWith(text)) port = state_.callDisplayPort[r];
        }
        sink_.record(port == journal::kNoPort ? JournalEvent{now, kind, port, {}, {}, detail}
                                              : portEvent(now, kind, port, detail));
    }
}

void ConsoleWatch::watchRecords(const QDateTime& now) {
    const qint64 count = records_.callRecordCount();
    const int pending = records_.pendingCount();
    // One event for each record added to the waiting ones, with the running total in its text:
    // going from 1 to 3 reports totals 2 and 3.
    if (pending > pendingRecords_)
        for (int i = pendingRecords_; i < pending; ++i)
            emitEvent(now, EventKind::RecordFailed,
                      QStringLiteral("话单暂存内存，等待写入（%1条）").arg(i + 1));
    if (count > recordCount_) {
        // Records that waited in memory are written first.
        const qint64 late = std::max(0, pendingRecords_ - pending);
        for (qint64 n = recordCount_; n < count; ++n) {
            const store::CallRecord record = records_.read(n);
            const QString detail =
                QStringLiteral("记录号 %1 主叫 %2 被叫 %3 开始 %4")
                    .arg(n)
                    .arg(record.calling.trimmed(), record.called.trimmed(), record.start.trimmed());
            emitEvent(
                now,
                n - recordCount_ < late ? EventKind::RecordWrittenLate : EventKind::RecordWritten,
                detail);
        }
    }
    // Both counters are stored even when they fell, so the next tick compares with the present
    // values.
    recordCount_ = count;
    pendingRecords_ = pending;
}

// Only changes are reported; a link that stays down adds no event on later ticks.
void ConsoleWatch::watchLink(const QDateTime& now, bool linkAlive) {
    if (linkAlive == linkAlive_) return;
    linkAlive_ = linkAlive;
    if (!linkAlive) {
        lostAt_ = now;
        emitEvent(now, EventKind::LinkLost, QStringLiteral("通信中断"));
        return;
    }
    QString detail = QStringLiteral("通信恢复");
    // The start of the outage is unknown when the link was already down at begin(), so the text
    // then gives no duration.
    if (lostAt_.isValid()) detail += QStringLiteral("，") + outageText(lostAt_.msecsTo(now));
    lostAt_ = {};
    emitEvent(now, EventKind::LinkRestored, detail);
}

void ConsoleWatch::watchPort(const QDateTime& now, bool portOpen) {
    const QString status = state_.portStatusText;
    // Either a new status text or a changed open flag is enough to go on, so a port that stays
    // closed is reported again when its reason changes.
    if (status == portStatus_ && portOpen == portOpen_) return;
    const bool wasOpen = portOpen_;
    portStatus_ = status;
    portOpen_ = portOpen;
    // Closed is what remains when nothing below matches. The open flag is tested first and
    // outweighs any wording of the status text.
    EventKind kind = EventKind::SerialClosed;
    if (portOpen)
        kind = EventKind::SerialOpened;
    else if (status.endsWith(QStringLiteral("忙")) || status.contains(QStringLiteral("被锁定")))
        kind = EventKind::SerialBusy;
    else if (endsWithEither(status, u"无效", u"无权限"))
        kind = EventKind::SerialInvalid;
    else if (!wasOpen && status.isEmpty())
        return;
    emitEvent(now, kind, status);
}

void ConsoleWatch::watchRead(const QDateTime& now) {
    const QString text = state_.readProgressText;
    if (text == readText_) return;
    // Stored before the test for the finished text, so every intermediate text is remembered too.
    // A second read is therefore noticed once the text has changed in between.
    readText_ = text;
    if (text != switchlink::kReadDoneText) return;
    reading_ = false;
    emitEvent(now, EventKind::ReadFinished,
              QStringLiteral("读数据完成，槽位 %1 个").arg(state_.readProgress));
}

void ConsoleWatch::watchSettings(const QDateTime& now) {
    const ConsoleSettings current = consoleSettings();
    // Changes found in the same tick are joined into one event. Numbers are given as old and new
    // value, while the ring switch contributes only its new text.
    if (current == settings_) return;
    QStringList changes;
    if (current.keyboardNo != settings_.keyboardNo)
        changes << QStringLiteral("键盘号 %1→%2").arg(settings_.keyboardNo).arg(current.keyboardNo);
    if (current.commPortNo != settings_.commPortNo)
        changes << QStringLiteral("串口 %1→%2").arg(settings_.commPortNo).arg(current.commPortNo);
    if (current.ringNo != settings_.ringNo)
        changes << QStringLiteral("铃声 %1→%2").arg(settings_.ringNo).arg(current.ringNo);
    if (current.ringSwitch != settings_.ringSwitch) changes << current.ringSwitch;
    settings_ = current;
    emitEvent(now, EventKind::ConsoleSettingChanged, changes.join(QStringLiteral("，")));
}

void ConsoleWatch::frameSent(const QByteArray& frame, const QDateTime& now) {
    namespace out = switchlink::out;
    // Read as unsigned bytes so that values above 127 compare and add up as positive numbers.
    const auto* f = reinterpret_cast<const std::uint8_t*>(frame.constData());
    const int n = static_cast<int>(frame.size());
    // Two-byte frames end in this block. inIdent_ links the separate calls: pieces and an end that
    // come without a head before them are ignored.
    if (n == 2) {
        // The identification text goes out as a head, one piece per character and an end.
        if (f[0] == out::kIdentText) {
            inIdent_ = true;
            // A new head discards the pieces of a text whose end never came.
            identCells_.clear();
        } else if (inIdent_ && f[0] == switchlink::kEndByte && f[1] == switchlink::kEndByte) {
            inIdent_ = false;
            const auto* cells = reinterpret_cast<const std::uint8_t*>(identCells_.constData());
            emitEvent(now, EventKind::SettingSent,
                      QStringLiteral("识别文本 ") +
                          monitor::cellsText(cells, static_cast<int>(identCells_.size())));
        } else if (inIdent_) {
            identCells_ += frame;
        }
        return;
    }
    if (n == 0) return;
    // Function keys share the first byte and length of port keys and are told apart by the two
    // digits in bytes 2 and 3.
    if (f[0] == out::kKeyPress && n == out::kKeyPressLength &&
        !(f[2] == out::kFunctionKeyHundreds && f[3] == out::kFunctionKeyTens)) {
        // A port key pressed by the dispatcher (a key, the quick entry or a call-back): a call.
        const int port = 100 * f[2] + 10 * f[3] + f[4];
        sink_.record(portEvent(now, EventKind::DispatcherCall, port,
                               QStringLiteral("呼叫 ") + monitor::portLabel(port, state_)));
        return;
    }
    if (f[0] == out::kReadRequest && n == static_cast<int>(out::kReadRequestFrame.size())) {
        reading_ = true;
        emitEvent(now, EventKind::ReadStarted, QStringLiteral("读数据请求"));
        return;
    }
    // The first byte alone does not decide; the length must fit as well. These three kinds carry a
    // port in bytes 2 to 4, so their events can name it.
    const bool portSetting = (f[0] == out::kCategory && n == out::kCategoryLength) ||
                             (f[0] == out::kName && n == out::kNameLength) ||
                             (f[0] == out::kZone && n == out::kZoneLength);
    const bool setting = portSetting || (f[0] == out::kClock && n == out::kClockLength) ||
                         (f[0] == out::kPassword && n == out::kPasswordLength) ||
                         (f[0] == out::kPrefixes && n == out::kPrefixesLength) ||
                         (f[0] == out::kTest && n == out::kTestLength);
    // Frames that match none of the kinds above leave no event.
    if (!setting) return;
    // The password frame's meaning never carries the digits.
    const QString meaning = monitor::outgoingMeaning(frame, state_);
    if (portSetting)
        sink_.record(
            portEvent(now, EventKind::SettingSent, 100 * f[2] + 10 * f[3] + f[4], meaning));
    else
        emitEvent(now, EventKind::SettingSent, meaning);
}

}  // namespace journal
