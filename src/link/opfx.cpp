#include "opfx.h"

#include <algorithm>

#include "protocol.h"
#include "store/gbk.h"

namespace switchlink {

namespace {

int portFromDigits(const std::uint8_t* digits) {
    return 100 * digits[0] + 10 * digits[1] + digits[2];
}

bool isResetMagic(const std::uint8_t* f) {
    return std::equal(in::kResetMagic.begin(), in::kResetMagic.end(), f + 1);
}

// A packed-decimal byte as the number its two digits form; -1 when a digit is above 9.
int packedDecimal(std::uint8_t byte) {
    const int tens = byte >> 4;
    const int units = byte & 0x0F;
    if (tens > 9 || units > 9) return -1;
    return tens * 10 + units;
}

QString twoDigitCount(const QString& prefix, int count) {
    return prefix + QStringLiteral("%1").arg(count, 2, 10, QLatin1Char('0'));
}

QString numberLine(const std::uint8_t* text, int count) {
    QString line;
    for (int i = 0; i < count; ++i)
        line += text[i] == 10 ? QStringLiteral("0") : QString::number(text[i]);
    return line;
}

QString nameLine(const std::uint8_t* text, int count) {
    QByteArray gbk;
    for (int i = 0; i + 1 < count; i += 2) {  // an unpaired last byte is dropped
        gbk.append(static_cast<char>(text[i] + out::kDoubleByteOffset));
        gbk.append(static_cast<char>(text[i + 1] + out::kDoubleByteOffset));
    }
    return store::decodeGbk(gbk);
}

}  // namespace

namespace {

// Port digits are each 0 to 9; a byte outside that range means the bytes are not this frame.
bool digitsAt(const std::uint8_t* frame, int length, int from, int count) {
    for (int i = from; i < from + count && i < length - 1; ++i)
        if (frame[i] > 9) return false;
    return true;
}

// A start byte never travels inside these frames: one there began the next frame, after noise
// cut the first short.
bool noStartByteInside(const std::uint8_t* frame, int length) {
    for (int i = 1; i < length - 1; ++i)
        if (isStartByte(frame[i])) return false;
    return true;
}

// Keyboards 1 to 8; a call display for a number adds 128.
bool isKeyboardByte(std::uint8_t b) { return (b >= 1 && b <= 8) || (b >= 129 && b <= 136); }

}  // namespace

bool Opfx::isKnown(const std::uint8_t* frame, int length) {
    switch (frame[0]) {
        case in::kHeartbeat:
            return length == in::kHeartbeatLength;
        case in::kIgnored:
            return length == in::kIgnoredLength && noStartByteInside(frame, length);
        case in::kReset:
            return length == in::kResetLength;
        case in::kTestResult:
            return length == in::kTestResultLength && digitsAt(frame, length, 1, 3);
        case in::kSystemInfo:
            return length == in::kSystemInfoLength;
        case in::kSlotConfig:
            return length == in::kSlotConfigLength;
        case in::kPortState:
            return length == in::kPortStateLength && digitsAt(frame, length, 1, 3);
        case in::kCallDisplay:
            // The one frame without a fixed length: its bytes must show it is one, or a valid frame
            // that follows an unfinished 0xFA would be taken for its tail.
            return length >= 3 && isKeyboardByte(frame[1]) && digitsAt(frame, length, 2, 3) &&
                   noStartByteInside(frame, length);
        case in::kKeyboardStatus:
            return length == in::kKeyboardStatusLength;
        case in::kCallStart:
            return length == in::kCallStartLength && digitsAt(frame, length, 1, 3) &&
                   digitsAt(frame, length, 4, 3);
        default:
            return false;
    }
}

bool Opfx::dispatch(const std::uint8_t* frame, int length) {
    if (!isKnown(frame, length)) return false;
    // Every whole frame the console knows shows the switch is there: during a long answer (a
    // read, an extension test) its heartbeats come late while its frames keep coming.
    state_.heartbeatAge = 0;
    switch (frame[0]) {
        case in::kHeartbeat:
            heartbeat();
            break;
        case in::kReset:
            reset(frame);
            break;
        case in::kTestResult:
            testResult(frame);
            break;
        case in::kSystemInfo:
            systemInfo(frame);
            break;
        case in::kSlotConfig:
            slotConfig(frame);
            break;
        case in::kPortState:
            portStateChange(frame);
            break;
        case in::kCallDisplay:
            callDisplay(frame, length);
            break;
        case in::kKeyboardStatus:
            keyboardStatusChange(frame);
            break;
        case in::kCallStart:
            callStart(frame);
            break;
        default:
            break;  // accepted and ignored
    }
    return true;
}

void Opfx::heartbeat() {
    state_.heartbeatToggle = state_.heartbeatToggle == 0 ? 1 : 0;
    state_.heartbeatAge = 0;
}

void Opfx::reset(const std::uint8_t* f) {
    if (!isResetMagic(f)) return;
    state_.alertPending = 0;
    state_.readProgress = 0;
    effects_.stopSound();
    std::fill(state_.portState.begin(), state_.portState.end(), 0);
    std::fill(state_.portRingingCaller.begin(), state_.portRingingCaller.end(), QString());
    std::fill(state_.portRingingAlarm.begin(), state_.portRingingAlarm.end(), false);
    std::fill(state_.portTestResult.begin(), state_.portTestResult.end(), 0);
    // Only the first 33 slots of the ring are cleared; the ring indexes stay as they are.
    std::fill(state_.callDisplayText.begin(), state_.callDisplayText.begin() + 33, QString());
    // A line's colour goes with its text: a duty's red left behind would turn the next call on
    // that line into an alarm.
    for (auto& line : state_.callLines) {
        line.text.clear();
        line.port = kNoPort;
        line.colour = kCallLineBlue;
    }
    state_.functionKeyLamps = 0;
}

void Opfx::testResult(const std::uint8_t* f) {
    const int p = portFromDigits(f + 1);
    if (p < kPortCount) state_.portTestResult[p] = f[4];
}

void Opfx::systemInfo(const std::uint8_t* f) {
    SystemInfo& info = state_.info;
    state_.setNumberingDigits(f[1], f[2], f[3]);
    info.groupCallCode = f[4];
    info.trunkQueryCode = f[5];
    info.keyboardCount = f[6];
    info.alarmCallCode = f[7];
    info.zoneDialCode = f[8];
    for (int k = 1; k <= 8; ++k) {
        info.directionCodeHigh[k] = f[8 + k] / 16;
        info.directionCodeLow[k] = f[8 + k] % 16;
        info.hValue[k] = f[16 + k];
    }
    for (int k = 0; k < 3; ++k) info.switchPassword[k] = packedDecimal(f[25 + k]);
    info.passwordReported = true;
    effects_.numberingDigitsReceived(f[1], f[2], f[3]);

    if (state_.readProgress < 60) return;
    state_.readProgressText = kReadDoneText;
    state_.readDoneMark = kReadDoneMark;
    numberPorts();
}

void Opfx::numberPorts() {
    state_.trunkCount = 0;
    state_.emCount = 0;
    for (int s = 0; s <= 60; ++s) {
        for (int i = 0; i < 8; ++i) {
            const int p = 8 * s + i;
            switch (state_.slotType[s]) {
                case 17:
                    state_.portNumberText[p] = extensionNumberText(state_, p);
                    break;
                case 19:
                    state_.portNumberText[p] =
                        twoDigitCount(QStringLiteral("T-"), ++state_.trunkCount);
                    break;
                case 51:
                    state_.portNumberText[p] =
                        twoDigitCount(QStringLiteral("EM-"), ++state_.emCount);
                    break;
                default:
                    state_.portNumberText[p].clear();
                    break;
            }
        }
    }
}

void Opfx::slotConfig(const std::uint8_t* f) {
    if (state_.readProgress == 0) state_.readProgressText.clear();
    // The count stops at 255, a multiple of 5: without the bound every later frame would add a
    // mark.
    if (state_.readProgress % 5 == 0 && state_.readProgress < 255)
        state_.readProgressText += QLatin1Char('>');
    if (state_.readProgress < 255) ++state_.readProgress;
    int s = f[1] - 8;
    if (s < 0) s = 63;
    if (s >= 64) return;
    state_.slotType[s] = f[2];
    for (int i = 0; i < 8; ++i) state_.portCategory[8 * s + i] = f[3 + i];
}

void Opfx::portStateChange(const std::uint8_t* f) {
    const int p = portFromDigits(f + 1);
    if (p >= kPortCount) return;
    const int s = f[4];
    state_.portState[p] = s;
    // An alarm rings on as state 8: like state 4 it is not an answer, whether the caller's text
    // came before it or after.
    if (s == kAlarmRingingState) state_.portRingingAlarm[p] = true;
    QString& caller = state_.portRingingCaller[p];
    if (caller.isEmpty() || s == kRingingState || s == kAlarmRingingState) return;
    if (s == 0) addMissedCall(p, caller, state_.portRingingAlarm[p]);
    caller.clear();  // answered (any other state) or rang out
    state_.portRingingAlarm[p] = false;
}

void Opfx::addMissedCall(int port, const QString& text, bool alarm) {
    auto& list = state_.missedCalls;
    auto& alarms = state_.missedCallAlarm;
    if (state_.missedCount >= kMissedCallCapacity) {
        std::rotate(list.begin(), list.begin() + 1, list.end());
        std::rotate(alarms.begin(), alarms.begin() + 1, alarms.end());
        list.back() = text;
        alarms.back() = alarm;
    } else {
        alarms[state_.missedCount] = alarm;
        list[state_.missedCount++] = text;
    }
    effects_.missedCallRecorded(port, text, alarm);
    effects_.missedCallAdded();
}

void Opfx::callDisplay(const std::uint8_t* f, int length) {
    int k = f[1];
    if (k > 128) k -= 128;
    if (k != state_.callDisplayKeyboard) return;
    if (length < in::kCallDisplayMinWithPort) return;  // no port digits: malformed
    const int p = portFromDigits(f + 2);
    if (p >= kPortCount) return;

    const std::uint8_t* text = f + 5;
    const int textLength = length - 6;
    const QString line =
        f[1] >= 128 ? numberLine(text, textLength)
                    : state_.portNumberText[p] + QLatin1Char(' ') + nameLine(text, textLength);
    const int w = state_.callDisplayIndex[0];
    state_.callDisplayPort[w] = p;
    state_.callDisplayText[w] = line;
    state_.portRingingCaller[p] =
        clock_.now().toString(QStringLiteral(" MM/dd hh:mm")) + QStringLiteral("   ") + line;
    state_.portRingingAlarm[p] = state_.portState[p] == kAlarmRingingState;
    state_.callDisplayIndex[0] = (w + 1) % kCallDisplayRing;
}

void Opfx::keyboardStatusChange(const std::uint8_t* f) {
    if (f[1] != state_.keyboardNo) return;
    state_.functionKeyLamps = f[2];
    state_.keyboardStatus = f[3];
    state_.callDisplayKeyboard = f[3] % 16;
    CallDisplayLine& line0 = state_.callLines[0];
    if (f[4] >= 11) {
        // The duty's red belongs to the duty text; a later call on this line takes its own colour.
        if (line0.text.left(4) == kDutyPrefix) {
            line0.text.clear();
            line0.colour = kCallLineBlue;
        }
        state_.dutyShown.clear();
        return;
    }
    // A duty port beyond the tables (byte 4 = 10 gives 1000 and up) still sets the duty, without a
    // number.
    const int p = portFromDigits(f + 4);
    const QString number = p < kPortCount ? state_.portNumberText[p] : QString();
    line0.text = kDutyPrefix + QLatin1Char(' ') + number + QStringLiteral("号");
    line0.colour = kCallLineRed;
    state_.dutyShown = QStringLiteral("Y");
    effects_.stopSound();
}

void Opfx::callStart(const std::uint8_t* f) {
    const int p = portFromDigits(f + 1);
    const int q = portFromDigits(f + 4);
    if (p >= kPortCount || q / 8 >= kSlotTableSize) return;
    if (!state_.callStartTime[p].isEmpty()) effects_.callStartReplacesUnwrittenCall(p);
    state_.callPort[p] = p;
    state_.callPartner[p] = q;
    state_.callStartTime[p] = clock_.now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

}  // namespace switchlink
