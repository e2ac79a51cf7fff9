// Incoming frames: what each kind of frame does to the switch state.
#include <gtest/gtest.h>

#include "support/console_fixture.h"

using testing_support::ConsoleFixture;
using testing_support::hexBytes;

namespace {

// Feeds hand-built frames to a ConsoleFixture through receiveFrame, then checks the switch state
// and the effects that the dispatch recorded. A true result means only that the frame was
// recognised: frames for a port outside the tables, or with other content than expected, also
// return true, so the tests look at the state as well. Slot and system info frames come from small
// builders, and readSwitch plays them in the order that port numbering depends on. Tests start
// from a fresh fixture, because counters, callers and lamps would otherwise carry over from one
// case to the next.
QByteArray slotFrame(int slotNumber, int type, int category = 0) {
    QByteArray f = hexBytes("F8");
    f += char(slotNumber);
    f += char(type);
    for (int i = 0; i < 8; ++i) f += char(category + i);
    f += char(0xFF);
    return f;
}

// Bytes 1 to 3 hold the number digits, 9 to 16 the direction codes, 17 to 24 the H values and 25
// to 27 the password. For k = 3 the direction byte is 31, so its high and low halves differ and a
// swap would be noticed. The password must be three bytes long, or the end byte would no longer be
// the last one.
QByteArray systemInfoFrame(int d1, int d2, int d3, QByteArray password = hexBytes("12 34 56")) {
    QByteArray f(29, '\0');
    f[0] = char(0xF7);
    f[1] = char(d1);
    f[2] = char(d2);
    f[3] = char(d3);
    for (int k = 1; k <= 8; ++k) {
        f[8 + k] = char(0x10 * k + 1);
        f[16 + k] = char(k);
    }
    f.replace(25, 3, password);
    f[28] = char(0xFF);
    return f;
}

// A switch of 61 slots read the way the switch answers a read request: slot frames, then system
// info.
void readSwitch(ConsoleFixture& c, int slotFrames, const std::function<int(int)>& typeOfSlot) {
    // The progress count decides whether system info numbers the ports, so a count left from an
    // earlier read would falsify the next one.
    c.state.readProgress = 0;
    // Switch slot 8 is entry 0 of the slot table, hence the offset of 8.
    for (int s = 0; s < slotFrames; ++s)
        ASSERT_TRUE(c.receiveFrame(slotFrame(s + 8, typeOfSlot(s))));
    // System info has to come last, since its arrival triggers the numbering from the slot types
    // received so far. The digits 8, 10, 10 give the number base 80000.
    ASSERT_TRUE(c.receiveFrame(systemInfoFrame(8, 10, 10)));
}

// The age starts at 9 so that the restart to 0 is visible, and two heartbeats take the toggle from
// 0 to 1 and back.
TEST(Heartbeat, FlipsTheToggleAndRestartsTheAge) {
    ConsoleFixture c;
    c.state.heartbeatAge = 9;
    c.receiveFrame(hexBytes("FD 00 00 00 00 FF"));
    EXPECT_EQ(c.state.heartbeatToggle, 1);
    EXPECT_EQ(c.state.heartbeatAge, 0);
    c.receiveFrame(hexBytes("FD 00 00 00 00 FF"));
    EXPECT_EQ(c.state.heartbeatToggle, 0);
}

// The link indicator lives on every whole frame it knows, not on heartbeats alone: a long answer
// from the switch delays its heartbeats.
TEST(SignOfLife, EveryKnownFrameRestartsTheAgeAndOnlyAHeartbeatBlinks) {
    const char* known[] = {"F8 09 11 00 00 00 00 00 00 00 00 FF",
                           "F5 00 01 02 80 FF",
                           "F9 00 01 02 05 FF",
                           "FA 01 00 01 02 55 45 FF",
                           "F0 00 00 00 00 00 FF",
                           "FC 00 00 08 01 06 00 FF"};
    // One fixture per frame keeps the toggle check honest: it must still be at its initial 0 after
    // that single frame.
    for (const char* frame : known) {
        ConsoleFixture c;
        c.state.heartbeatAge = 9;
        ASSERT_TRUE(c.receiveFrame(hexBytes(frame))) << frame;
        EXPECT_EQ(c.state.heartbeatAge, 0) << frame;
        EXPECT_EQ(c.state.heartbeatToggle, 0) << frame;
    }
    // This frame has one byte more than a port state frame and must not count as a sign of life.
    ConsoleFixture c;
    c.state.heartbeatAge = 9;
    c.receiveFrame(hexBytes("F9 00 01 02 05 06 FF"));  // a frame of a wrong length
    EXPECT_EQ(c.state.heartbeatAge, 9);
}

// A slot covers eight ports, so slots 0 and 1 are ports 0 to 15 with plain numbers, base plus
// port. Slots 2 and 3 have type 19 and get T-01 to T-16, with the count running on across the slot
// border. Slot 4 starts at port 32, and slot 5, of type 129, leaves port 40 without a number. Port
// 487 is the last one of slot 60.
TEST(SystemInfo, NumbersPortsAfterACompleteRead) {
    ConsoleFixture c;
    readSwitch(c, 64, [](int s) {
        return s < 2 ? 17 : s < 4 ? 19 : s == 4 ? 51 : s == 5 ? 129 : 17;
    });
    EXPECT_EQ(c.state.numberBase, 80000);
    EXPECT_EQ(c.state.portNumberText[0], QStringLiteral("80000"));
    EXPECT_EQ(c.state.portNumberText[15], QStringLiteral("80015"));
    EXPECT_EQ(c.state.portNumberText[16], QStringLiteral("T-01"));
    EXPECT_EQ(c.state.portNumberText[17], QStringLiteral("T-02"));
    EXPECT_EQ(c.state.portNumberText[31], QStringLiteral("T-16"));
    EXPECT_EQ(c.state.portNumberText[32], QStringLiteral("EM-01"));
    EXPECT_TRUE(c.state.portNumberText[40].isEmpty());
    EXPECT_EQ(c.state.portNumberText[487], QStringLiteral("80487"));
    EXPECT_TRUE(c.state.portNumberText[488].isEmpty());  // slots 61..63 are never numbered
    EXPECT_EQ(c.state.readProgressText, QStringLiteral(" 读数据完成"));
    EXPECT_EQ(c.state.readDoneMark, QStringLiteral("OK"));
    EXPECT_EQ(c.state.info.switchPassword, (std::array<int, 3>{12, 34, 56}));
    // Direction byte 3 was sent as 31: its high half is 3 and its low half 1.
    EXPECT_EQ(c.state.info.directionCodeHigh[3], 3);
    EXPECT_EQ(c.state.info.directionCodeLow[3], 1);
    EXPECT_EQ(c.state.info.hValue[8], 8);
    ASSERT_EQ(c.effects.digits.size(), 1);
    // The effect gets the digit codes as received; only the number base turns 10 into 0.
    EXPECT_EQ(c.effects.digits[0], std::make_tuple(8, 10, 10));
}

// The password and the number base are taken from system info regardless of the slot count. Only
// the numbering and the completion text depend on the read being long enough: 59 slot frames are
// too few, 61 suffice.
TEST(SystemInfo, AfterOnly59SlotFramesFillsInfoButNumbersNothing) {
    ConsoleFixture c;
    EXPECT_FALSE(c.state.info.passwordReported);
    readSwitch(c, 59, [](int) { return 17; });
    EXPECT_TRUE(c.state.info.passwordReported);
    EXPECT_EQ(c.state.info.switchPassword, (std::array<int, 3>{12, 34, 56}));
    EXPECT_EQ(c.state.numberBase, 80000);
    EXPECT_TRUE(c.state.portNumberText[0].isEmpty());
    EXPECT_FALSE(c.state.readProgressText.endsWith(QStringLiteral("读数据完成")));
    EXPECT_EQ(c.effects.digits.size(), 1);
}

// Slot 0 is the only trunk slot and uses T-01 to T-08. If the trunk counter were not restarted,
// the second read would continue with T-09.
TEST(SystemInfo, ASecondReadNumbersTrunksFromOneAgain) {
    ConsoleFixture c;
    readSwitch(c, 61, [](int s) { return s == 0 ? 19 : 17; });
    readSwitch(c, 61, [](int s) { return s == 0 ? 19 : 17; });
    EXPECT_EQ(c.state.portNumberText[0], QStringLiteral("T-01"));
    EXPECT_EQ(c.state.portNumberText[7], QStringLiteral("T-08"));
}

// The codes 2, 2, 10 stand for the digits 2, 2, 0 and give 22000.
TEST(SystemInfo, DigitCodeTenMeansZero) {
    ConsoleFixture c;
    c.receiveFrame(systemInfoFrame(2, 2, 10));
    EXPECT_EQ(c.state.numberBase, 22000);
    c.receiveFrame(systemInfoFrame(3, 10, 10));
    EXPECT_EQ(c.state.numberBase, 30000);
}

// Each password byte is read as two decimal digits. A1 has a high half of 10, so that part becomes
// -1, a value no typed pair of digits can have, while the parts beside it are still decoded.
TEST(SystemInfo, PasswordBytesWithADigitAboveNineNeverMatchATypedPart) {
    ConsoleFixture c;
    c.receiveFrame(systemInfoFrame(8, 10, 10, hexBytes("07 A1 99")));
    EXPECT_EQ(c.state.info.switchPassword, (std::array<int, 3>{7, -1, 99}));
}

TEST(SlotConfig, CountsProgressAndMapsSlotNumbers) {
    ConsoleFixture c;
    c.state.readProgressText = QStringLiteral("old");
    // The first frame of a read replaces the old progress text instead of adding to it.
    c.receiveFrame(slotFrame(8, 17, 0x20));
    EXPECT_EQ(c.state.readProgressText, QStringLiteral(">"));
    EXPECT_EQ(c.state.slotType[0], 17);
    // The frame carries categories 20 to 27 for the slot's eight ports, so port 7 gets the last
    // one.
    EXPECT_EQ(c.state.portCategory[7], 0x27);
    c.receiveFrame(slotFrame(3, 19));  // switch slots 0..7 land on slot 63
    EXPECT_EQ(c.state.slotType[63], 19);
    c.receiveFrame(slotFrame(72, 19));  // beyond the table: counted, otherwise ignored
    EXPECT_EQ(c.state.readProgress, 3);
    // 255 is the ceiling of the count. Ten more frames must neither wrap it to 0, which would look
    // like the start of a new read, nor lengthen the text.
    c.state.readProgress = 255;
    const QString marks = c.state.readProgressText;
    for (int i = 0; i < 10; ++i) c.receiveFrame(slotFrame(9, 17));
    EXPECT_EQ(c.state.readProgress, 255);
    EXPECT_EQ(c.state.readProgressText, marks);  // the marks stop growing with the count
}

// missedAdded is both the expected length of the missed-call list and the number of times the list
// was presented.
struct PortStateCase {
    const char* name;
    int state;
    bool callerKept;
    int missedAdded;
};

// Lets GoogleTest name the case in a failure message.
std::ostream& operator<<(std::ostream& os, const PortStateCase& c) { return os << c.name; }

class PortStateWithRingingCaller : public ::testing::TestWithParam<PortStateCase> {};

// The caller text is placed in the state directly, so only the port state frame under test decides
// what happens to it.
TEST_P(PortStateWithRingingCaller, DecidesAnsweredOrMissed) {
    ConsoleFixture c;
    c.state.portRingingCaller[12] = QStringLiteral(" 01/01 09:05   8012 张三");
    QByteArray f = hexBytes("F9 00 01 02 00 FF");
    // Byte 4 is the state; the 00 in the template is only a placeholder.
    f[4] = char(GetParam().state);
    ASSERT_TRUE(c.receiveFrame(f));
    EXPECT_EQ(c.state.portState[12], GetParam().state);
    EXPECT_EQ(!c.state.portRingingCaller[12].isEmpty(), GetParam().callerKept);
    EXPECT_EQ(c.state.missedCount, GetParam().missedAdded);
    EXPECT_EQ(c.effects.missedCallsShown, GetParam().missedAdded);
    if (GetParam().missedAdded) {
        EXPECT_EQ(c.state.missedCalls[0], QStringLiteral(" 01/01 09:05   8012 张三"));
    }
}

// States 4 and 8 mean the port still rings, so the caller is kept. State 0 moves the caller to the
// missed calls, and the other two values drop it without a trace there.
INSTANTIATE_TEST_SUITE_P(States, PortStateWithRingingCaller,
                         ::testing::Values(PortStateCase{"StillRinging", 4, true, 0},
                                           PortStateCase{"AlarmStillRinging", 8, true, 0},
                                           PortStateCase{"Answered", 5, false, 0},
                                           PortStateCase{"FlagsCountAsAnswered", 0x80, false, 0},
                                           PortStateCase{"RangOut", 0, false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// missed is the number of list entries after the last frame; alarm is checked only when there is
// one.
struct RingOutCase {
    const char* name;
    const char* frames;  // frames for port 12 in arrival order, separated by "|"
    int missed;
    bool alarm;
};

std::ostream& operator<<(std::ostream& os, const RingOutCase& c) { return os << c.name; }

class RingOut : public ::testing::TestWithParam<RingOutCase> {};

// The caller's text (FA), the port's states (F9) in either order: an alarm that rings out is a
// missed call marked as an alarm; an answer is not missed.
TEST_P(RingOut, ListsUnansweredCallsAndMarksAlarms) {
    ConsoleFixture c;
    // Must equal the keyboard byte 01 of the FA frames, or their text would be ignored and no
    // caller would be remembered.
    c.state.callDisplayKeyboard = 1;
    c.state.portNumberText[12] = QStringLiteral("8012");
    for (const QString& frame : QString::fromLatin1(GetParam().frames).split(u'|'))
        ASSERT_TRUE(c.receiveFrame(hexBytes(frame.toLatin1().constData()))) << frame.toStdString();
    EXPECT_EQ(c.state.missedCount, GetParam().missed);
    // A fatal check, because the entries below are read by index.
    ASSERT_EQ(c.effects.missedAlarms.size(), GetParam().missed);
    if (GetParam().missed) {
        EXPECT_EQ(c.state.missedCalls[0], QStringLiteral(" 01/01 09:05   8012 张"));
        EXPECT_EQ(c.effects.missedAlarms[0], GetParam().alarm);
        EXPECT_EQ(c.state.missedCallAlarm[0], GetParam().alarm);
    }
    // Caller and alarm mark must both be gone once the port is idle, or they would be attached to
    // the next call on that port.
    EXPECT_TRUE(c.state.portRingingCaller[12].isEmpty());
    EXPECT_FALSE(c.state.portRingingAlarm[12]);
}

// In the first case the text stores the caller, state 08 marks it as an alarm and state 00 turns
// it into one missed alarm. The second case swaps the first two, so the mark has to survive the
// text arriving after it. In the last case the earlier alarm is answered with 05, and its mark
// must not reach the ordinary call that follows.
INSTANTIATE_TEST_SUITE_P(
    Sequences, RingOut,
    ::testing::Values(
        RingOutCase{"TextThenAlarmStateThenIdle",
                    "FA 01 00 01 02 55 45 FF|F9 00 01 02 08 FF|F9 00 01 02 00 FF", 1, true},
        RingOutCase{"AlarmStateThenTextThenIdle",
                    "F9 00 01 02 08 FF|FA 01 00 01 02 55 45 FF|F9 00 01 02 00 FF", 1, true},
        RingOutCase{"OrdinaryRingOut",
                    "FA 01 00 01 02 55 45 FF|F9 00 01 02 04 FF|F9 00 01 02 00 FF", 1, false},
        RingOutCase{"AlarmAnswered",
                    "FA 01 00 01 02 55 45 FF|F9 00 01 02 08 FF|F9 00 01 02 05 FF|"
                    "F9 00 01 02 00 FF",
                    0, false},
        RingOutCase{"AlarmOverThenOrdinaryCallRingsOut",
                    "F9 00 01 02 08 FF|F9 00 01 02 05 FF|F9 00 01 02 00 FF|"
                    "FA 01 00 01 02 55 45 FF|F9 00 01 02 04 FF|F9 00 01 02 00 FF",
                    1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The list holds 24 entries, oldest first. Calls 0 to 25 make 26, so 0 and 1 drop out, "2" is at
// the front and "25" at the end. The list is presented for each call, also when it is full.
TEST(MissedCalls, TheTwentyFifthPushesTheOldestOut) {
    ConsoleFixture c;
    for (int i = 0; i < 26; ++i) {
        // Set again in every round, because the idle frame clears the caller it has just listed.
        c.state.portRingingCaller[1] = QString::number(i);
        c.receiveFrame(hexBytes("F9 00 00 01 00 FF"));
    }
    EXPECT_EQ(c.state.missedCount, 24);
    EXPECT_EQ(c.state.missedCalls[0], QStringLiteral("2"));
    EXPECT_EQ(c.state.missedCalls[23], QStringLiteral("25"));
    EXPECT_EQ(c.effects.missedCallsShown, 26);
}

TEST(PortState, PortsBeyondTheTablesAreIgnored) {
    ConsoleFixture c;
    // The digits 06 00 00 name port 600, and 05 01 02 in the next frame port 512. Both frames are
    // consumed without a write, whereas port 412 further down is stored.
    EXPECT_TRUE(c.receiveFrame(hexBytes("F9 06 00 00 05 FF")));
    EXPECT_TRUE(c.receiveFrame(hexBytes("F5 05 01 02 07 FF")));
    EXPECT_EQ(c.state.portState[512], 0);
    EXPECT_EQ(c.state.portTestResult[512], 0);
    EXPECT_TRUE(c.receiveFrame(hexBytes("F5 04 01 02 07 FF")));
    EXPECT_EQ(c.state.portTestResult[412], 7);
}

// An empty string and nullptr differ: the first expects a line without text that still takes a
// place in the ring, the second no line at all.
struct CallDisplayCase {
    const char* name;
    const char* frame;
    int keyboard;
    const char* line;  // nullptr: no line
};

std::ostream& operator<<(std::ostream& os, const CallDisplayCase& c) { return os << c.name; }

class CallDisplay : public ::testing::TestWithParam<CallDisplayCase> {};

TEST_P(CallDisplay, BuildsTheLineForThisKeyboardOnly) {
    ConsoleFixture c;
    c.state.callDisplayKeyboard = GetParam().keyboard;
    c.state.portNumberText[12] = QStringLiteral("8012");
    ASSERT_TRUE(c.receiveFrame(hexBytes(GetParam().frame)));
    // Without a line the write index must not move, and there is nothing more to compare.
    if (!GetParam().line) {
        EXPECT_EQ(c.state.callDisplayIndex[0], 0);
        return;
    }
    EXPECT_EQ(c.state.callDisplayIndex[0], 1);
    EXPECT_EQ(c.state.callDisplayText[0], QString::fromUtf8(GetParam().line));
    EXPECT_EQ(c.state.callDisplayPort[0], 12);
    // The ringing caller is the same line with the date and time in front, which is the form later
    // copied into the missed calls.
    EXPECT_EQ(c.state.portRingingCaller[12],
              QStringLiteral(" 01/01 09:05   ") + QString::fromUtf8(GetParam().line));
}

// Keyboard byte 81 means keyboard 1 with dialled digits, where 0A stands for 0, so 01 03 0A reads
// "130". Byte 01 means a name, shown after the port's own number; a single byte left over from a
// pair is dropped. Byte 80 would leave keyboard 0 once its top bit is removed, yet it must not
// match even when the console's value is 0.
INSTANTIATE_TEST_SUITE_P(
    Frames, CallDisplay,
    ::testing::Values(
        CallDisplayCase{"NumberFrame", "FA 81 00 01 02 01 03 0A FF", 1, "130"},
        CallDisplayCase{"NameFrame", "FA 01 00 01 02 55 45 FF", 1, "8012 张"},
        CallDisplayCase{"OddNameByteDropped", "FA 01 00 01 02 55 45 23 FF", 1, "8012 张"},
        CallDisplayCase{"EmptyNameFrame", "FA 01 00 01 02 FF", 1, "8012 "},
        CallDisplayCase{"EmptyNumberFrame", "FA 81 00 01 02 FF", 1, ""},
        CallDisplayCase{"OtherKeyboard", "FA 02 00 01 02 55 45 FF", 1, nullptr},
        CallDisplayCase{"KeyboardByte128MatchesNone", "FA 80 00 01 02 01 FF", 0, nullptr},
        CallDisplayCase{"TooShortForAPort", "FA 01 00 FF", 1, nullptr},
        CallDisplayCase{"PortBeyondTheTables", "FA 01 09 09 09 55 45 FF", 1, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The line is written at the old index before the index moves on, so entry 127 is filled and the
// next write goes to 0.
TEST(CallDisplay, WriteIndexWrapsAfter127) {
    ConsoleFixture c;
    c.state.callDisplayKeyboard = 1;
    c.state.callDisplayIndex[0] = 127;
    c.receiveFrame(hexBytes("FA 81 00 01 02 01 FF"));
    EXPECT_EQ(c.state.callDisplayIndex[0], 0);
    EXPECT_EQ(c.state.callDisplayText[127], QStringLiteral("1"));
}

TEST(KeyboardStatus, SetsLampsAndShowsAndClearsTheDuty) {
    ConsoleFixture c;
    c.state.keyboardNo = 2;
    c.state.portNumberText[12] = QStringLiteral("8012");
    c.receiveFrame(hexBytes("FB 02 81 93 00 01 02 FF"));
    EXPECT_EQ(c.state.functionKeyLamps, 0x81);
    EXPECT_EQ(c.state.keyboardStatus, 0x93);
    EXPECT_EQ(c.state.callDisplayKeyboard, 3);
    EXPECT_EQ(c.state.callLines[0].text, QStringLiteral("已设值班 8012号"));
    EXPECT_EQ(c.state.callLines[0].colour, switchlink::kCallLineRed);
    EXPECT_EQ(c.state.dutyShown, QStringLiteral("Y"));
    EXPECT_EQ(c.effects.stopSounds, 1);

    c.receiveFrame(hexBytes("FB 02 00 00 0B 00 00 FF"));
    EXPECT_TRUE(c.state.callLines[0].text.isEmpty());
    EXPECT_TRUE(c.state.dutyShown.isEmpty());

    c.receiveFrame(hexBytes("FB 02 00 00 0A 00 00 FF"));  // 10 still sets a duty
    EXPECT_EQ(c.state.dutyShown, QStringLiteral("Y"));
    // The digits 0A 00 00 lead to no port with a number, so the text has a gap where the number
    // would be.
    EXPECT_EQ(c.state.callLines[0].text, QStringLiteral("已设值班 号"));

    c.receiveFrame(hexBytes("FB 03 55 00 0B 00 00 FF"));  // another keyboard
    // The previous frame left the lamps at 0, so the 55 of this one would show if it were applied.
    // Its 0B would also have cleared the duty mark.
    EXPECT_EQ(c.state.functionKeyLamps, 0);
    EXPECT_EQ(c.state.dutyShown, QStringLiteral("Y"));
}

TEST(KeyboardStatus, ClearingLeavesAnOrdinaryLineZeroAlone) {
    ConsoleFixture c;
    c.state.callLines[0].text = QStringLiteral("8012 张三");
    c.receiveFrame(hexBytes("FB 01 00 00 0B 00 00 FF"));
    EXPECT_EQ(c.state.callLines[0].text, QStringLiteral("8012 张三"));
}

// The frame holds two ports of three digits each: 00 00 08 is port 8 and 01 06 00 its partner,
// port 160. The start time comes from the fixture's clock.
TEST(CallStart, RecordsPartnerAndStartTime) {
    ConsoleFixture c;
    c.receiveFrame(hexBytes("FC 00 00 08 01 06 00 FF"));
    EXPECT_EQ(c.state.callPort[8], 8);
    EXPECT_EQ(c.state.callPartner[8], 160);
    EXPECT_EQ(c.state.callStartTime[8], QStringLiteral("2024-01-01 09:05:00"));
    EXPECT_TRUE(c.effects.replacedCalls.isEmpty());
}

TEST(CallStart, ASecondStartFirstAsksForTheEarlierCallsRecord) {
    ConsoleFixture c;
    c.receiveFrame(hexBytes("FC 00 00 08 01 06 00 FF"));
    // The minute in between gives the new call another start time, so the last check can tell
    // whether the old one was overwritten.
    c.clock.advanceSeconds(60);
    c.receiveFrame(hexBytes("FC 00 00 08 00 00 01 FF"));
    EXPECT_EQ(c.effects.replacedCalls, QVector<int>{8});
    EXPECT_EQ(c.state.callStartTime[8], QStringLiteral("2024-01-01 09:06:00"));
}

// The two sides have different limits: 512 is refused as the first port, while 519 is accepted as
// the partner. A partner of 520 rejects the whole call, so port 1 gets no start time either.
TEST(CallStart, IndexesBeyondTheTablesAreIgnored) {
    ConsoleFixture c;
    EXPECT_TRUE(c.receiveFrame(hexBytes("FC 05 01 02 00 00 01 FF")));
    EXPECT_TRUE(c.receiveFrame(hexBytes("FC 00 00 01 05 02 00 FF")));  // calling side 520: slot 65
    EXPECT_TRUE(c.state.callStartTime[1].isEmpty());
    EXPECT_TRUE(c.receiveFrame(hexBytes("FC 00 00 01 05 01 09 FF")));  // 519 is still in the table
    EXPECT_EQ(c.state.callPartner[1], 519);
}

// The fields are given values other than their cleared ones first, so that clearing and keeping
// can be told apart. Entry 32 of the call display is cleared and entry 33 is kept, which pins the
// border, and the write indexes stay at 5 and 3. Port numbers survive as well, so no new read is
// needed to show them.
TEST(Reset, ClearsPortTablesAndTheCallDisplayButNotDutyOrMissedCalls) {
    ConsoleFixture c;
    c.state.portState[3] = 5;
    c.state.portState[512] = 1;
    c.state.portRingingCaller[3] = QStringLiteral("x");
    c.state.portTestResult[3] = 2;
    c.state.callDisplayText[32] = QStringLiteral("x");
    c.state.callDisplayText[33] = QStringLiteral("kept");
    c.state.callDisplayIndex = {5, 3};
    c.state.callLines[0] = {QStringLiteral("已设值班 8012号"), switchlink::kCallLineRed, 12};
    c.state.dutyShown = QStringLiteral("Y");
    c.state.missedCount = 3;
    c.state.functionKeyLamps = 7;
    c.state.readProgress = 40;
    c.state.alertPending = 1;
    c.state.portNumberText[0] = QStringLiteral("8000");
    ASSERT_TRUE(c.receiveFrame(hexBytes("F1 5A A5 55 AA FF")));
    EXPECT_EQ(c.state.portState[3], 0);
    EXPECT_EQ(c.state.portState[512], 0);
    EXPECT_TRUE(c.state.portRingingCaller[3].isEmpty());
    EXPECT_EQ(c.state.portTestResult[3], 0);
    EXPECT_TRUE(c.state.callDisplayText[32].isEmpty());
    EXPECT_EQ(c.state.callDisplayText[33], QStringLiteral("kept"));
    EXPECT_EQ(c.state.callDisplayIndex, (std::array<int, 2>{5, 3}));
    EXPECT_TRUE(c.state.callLines[0].text.isEmpty());
    EXPECT_EQ(c.state.callLines[0].port, switchlink::kNoPort);
    EXPECT_EQ(c.state.callLines[0].colour, switchlink::kCallLineBlue);  // the duty's red goes too
    EXPECT_EQ(c.state.dutyShown, QStringLiteral("Y"));
    EXPECT_EQ(c.state.missedCount, 3);
    EXPECT_EQ(c.state.functionKeyLamps, 0);
    EXPECT_EQ(c.state.readProgress, 0);
    EXPECT_EQ(c.state.alertPending, 0);
    EXPECT_EQ(c.state.portNumberText[0], QStringLiteral("8000"));
    EXPECT_EQ(c.effects.stopSounds, 1);
}

// The last content byte is AB instead of AA. The frame still counts as known, but nothing is
// cleared unless the content matches completely.
TEST(Reset, OtherContentIsConsumedWithoutEffect) {
    ConsoleFixture c;
    c.state.portState[3] = 5;
    EXPECT_TRUE(c.receiveFrame(hexBytes("F1 5A A5 55 AB FF")));
    EXPECT_EQ(c.state.portState[3], 5);
}

}  // namespace
