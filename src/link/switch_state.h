// The console's one picture of the switch and of its own settings, shared by the link, the timers
// and the screens.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "protocol.h"

namespace switchlink {

inline const QString kRingOnText = QStringLiteral("铃声已开");
inline const QString kRingOffText = QStringLiteral("铃声已关");
inline const QString kReadDoneText = QStringLiteral(" 读数据完成");
inline const QString kReadDoneMark = QStringLiteral("OK");
inline const QString kDutyPrefix = QStringLiteral("已设值班");
// Colours are 0xRRGGBB values; the core has no GUI types.
using Rgb = std::uint32_t;
constexpr Rgb kCallLineBlue = 0x0000FF;
constexpr Rgb kCallLineRed = 0xFF0000;

// The switch's numbering parameters and password, as its system information frame carries them.
struct SystemInfo {
    int tenThousandsDigit = 0;
    int thousandsDigit = 0;
    int hundredsDigit = 0;
    int groupCallCode = 0;
    int trunkQueryCode = 0;
    int keyboardCount = 0;
    int alarmCallCode = 0;
    int zoneDialCode = 0;
    std::array<int, 9> directionCodeHigh{};  // index 1..8
    std::array<int, 9> directionCodeLow{};   // index 1..8
    std::array<int, 9> hValue{};             // index 1..8
    // Three two-digit parts; -1 marks a part that can never be typed: one whose packed byte held a
    // digit above 9, and every part until the switch has reported its password, so that no entry
    // opens anything before then.
    std::array<int, 3> switchPassword{-1, -1, -1};
    // A system information frame has carried the password, whether or not a whole read came
    // before it.
    bool passwordReported = false;
};

// One of the seven call-display lines of the main window; line 6 always stays empty.
struct CallDisplayLine {
    QString text;
    Rgb colour = kCallLineBlue;
    int port = kNoPort;

    bool operator==(const CallDisplayLine&) const = default;
};

constexpr int kCallDisplayLines = 7;
constexpr int kVisibleCallDisplayLines = 6;
constexpr int kCallDisplayRing = 128;
constexpr int kMissedCallCapacity = 24;
// Port states: a call ringing at the port, and an alarm call ringing there.
constexpr int kRingingState = 4;
constexpr int kAlarmRingingState = 8;

struct SwitchState {
    // Per-slot and per-port tables filled by the switch's frames.
    std::array<int, kSlotTableSize> slotType{};
    std::array<int, kPortTableSize> portCategory{};
    std::array<int, kPortTableSize> portState{};
    std::array<QString, kPortTableSize> portRingingCaller;
    // The ringing caller is an alarm call (the port reported state 8 while it rang).
    std::array<bool, kPortTableSize> portRingingAlarm{};
    std::array<int, kPortTableSize> portTestResult{};
    std::array<QString, kPortTableSize> portNumberText;
    std::array<int, kPortTableSize> callPort{};
    std::array<int, kPortTableSize> callPartner{};
    std::array<QString, kPortTableSize> callStartTime;

    // Call-display ring: [0] is the write index, [1] the read index.
    std::array<QString, kCallDisplayRing + 1> callDisplayText;
    std::array<int, kCallDisplayRing + 1> callDisplayPort{};
    std::array<int, 2> callDisplayIndex{};

    // Link and status values.
    int readProgress = 0;
    int functionKeyLamps = 0;
    int keyboardStatus = 0;
    int callDisplayKeyboard = 0;
    QString ringSwitchText = kRingOnText;
    int trunkCount = 0;
    int emCount = 0;

    // Console settings (loaded from the settings file at start).
    int keyboardNo = 1;
    int commPortNo = 1;
    int ringNo = 1;
    int numberBase = 0;
    int baseDigit1 = 0;
    int baseDigit2 = 0;
    int baseDigit3 = 0;
    SystemInfo info;

    // Layout scale of the screen against the 1024x768 design surface.
    double scaleX = 1.0;
    double scaleY = 1.0;

    // Values the main window keeps for the screens: call-display lines, port status, read progress.
    std::array<CallDisplayLine, kCallDisplayLines> callLines;
    QString portStatusText;
    QString readProgressText;
    QString readDoneMark;
    QString dutyShown;
    int alertPending = 0;
    int heartbeatAge = 0;
    int heartbeatToggle = 0;

    // Missed calls, oldest first; missedCount entries are in use.
    std::array<QString, kMissedCallCapacity> missedCalls;
    // Entry i of missedCalls was an alarm call.
    std::array<bool, kMissedCallCapacity> missedCallAlarm{};
    int missedCount = 0;

    // Recomputes numberBase and the base digits from the three raw digit codes (10 stands for 0).
    void setNumberingDigits(int tenThousands, int thousands, int hundreds);
};

// Directory number text of a port on an extension board.
QString extensionNumberText(const SwitchState& state, int port);

}  // namespace switchlink
