// The supervision tick over a fixed clock: status-bar values, call-display lines and sounds.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <utility>

#include "shell/call_recorder.h"
#include "shell/supervision.h"
#include "support/console_fixture.h"

namespace {

using shell::StatusBarModel;
using shell::Supervision;
using switchlink::kCallLineBlue;
using switchlink::kCallLineRed;
using switchlink::kNoPort;
using testing_support::ConsoleFixture;

// Drives Supervision by hand: a test puts lines, port states or received frames into the shared
// state, calls tick() and then reads the status-bar model, the call lines and the calls noted by
// the fake sound player. Time moves only when a test moves the clock, so several ticks can fall on
// the same instant. The order inside a tick matters to many expectations: waiting lines are taken
// in first, then the sound is chosen, then lines whose port has moved on are removed. The
// parameterised suites reuse the same fixture for dates and for frame sequences.
class SupervisionTest : public ::testing::Test, public ConsoleFixture {
  protected:
    void tick() { supervision.tick(clock.now()); }

    // A line waiting in the ring, as a call-display frame leaves it.
    void queueLine(int port, const QString& text, int portStateNow) {
        // callDisplayIndex[0] is the write position; it equals callDisplayIndex[1] once nothing is
        // waiting.
        const int w = state.callDisplayIndex[0];
        state.callDisplayPort[w] = port;
        state.callDisplayText[w] = text;
        // Advances with wrap-around, so the slot after the last one in the ring is slot 0.
        state.callDisplayIndex[0] = (w + 1) % switchlink::kCallDisplayRing;
        state.portState[port] = portStateNow;
    }
    QStringList lineTexts() const {
        QStringList texts;
        for (int i = 0; i < switchlink::kVisibleCallDisplayLines; ++i)
            texts << state.callLines[i].text;
        return texts;
    }

    // Built from state and callRecords, which the ConsoleFixture base has already constructed;
    // supervision in turn needs the recorder, so these two members keep this order.
    shell::CallRecorder recorder{state, callRecords};
    Supervision supervision{state, sound, recorder};
};

struct ClockCase {
    const char* name;
    QDateTime when;
    QString weekday;
    switchlink::Rgb colour;
    QString clockText;
};

class SupervisionClock : public SupervisionTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(SupervisionClock, ShowsWeekdayInItsColourAndTheClock) {
    clock.set(GetParam().when);
    tick();
    EXPECT_EQ(supervision.model().weekdayText, GetParam().weekday);
    EXPECT_EQ(supervision.model().weekdayColour, GetParam().colour);
    EXPECT_EQ(supervision.model().clockText, GetParam().clockText);
}

// Seconds are cut off, not rounded: 23:59:59 still shows 23时59分. Working days are black, while
// Saturday and Sunday each have a colour of their own.
INSTANTIATE_TEST_SUITE_P(
    Days, SupervisionClock,
    ::testing::Values(ClockCase{"Monday", QDateTime(QDate(2024, 1, 1), QTime(9, 5)), "星期一",
                                0x000000, "2024年01月01日 09时05分"},
                      ClockCase{"Friday", QDateTime(QDate(2024, 1, 5), QTime(23, 59, 59)), "星期五",
                                0x000000, "2024年01月05日 23时59分"},
                      ClockCase{"Saturday", QDateTime(QDate(2024, 1, 6), QTime(0, 0)), "星期六",
                                0x4DFB67, "2024年01月06日 00时00分"},
                      ClockCase{"Sunday", QDateTime(QDate(2024, 12, 29), QTime(12, 30)), "星期日",
                                0xFF0000, "2024年12月29日 12时30分"}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit lies between six and seven ticks: the sixth silent tick still shows the link as
// normal, the seventh shows it as lost.
TEST_F(SupervisionTest, LinkTurnsLostOnTheSeventhTickWithoutHeartbeatAndBackAfterOne) {
    for (int ticks = 1; ticks <= 6; ++ticks) {
        tick();
        SCOPED_TRACE(ticks);
        EXPECT_EQ(supervision.model().linkText, QStringLiteral("通信正常"));
        EXPECT_EQ(supervision.model().linkColour, 0x00C000u);
    }
    tick();
    EXPECT_EQ(supervision.model().linkText, QStringLiteral("通信中断"));
    EXPECT_EQ(supervision.model().linkColour, 0xFF0000u);

    // The heartbeat frame alone does not change the model; the tick after it finds the age reset
    // and restores the text.
    receiveFrame(testing_support::hexBytes("FD 00 00 00 00 FF"));
    tick();
    EXPECT_EQ(supervision.model().linkText, QStringLiteral("通信正常"));
}

// The age is capped, so a long silence cannot make it grow without end: 150 ticks leave it at 100.
TEST_F(SupervisionTest, HeartbeatAgeStopsAtOneHundred) {
    for (int i = 0; i < 150; ++i) tick();
    EXPECT_EQ(state.heartbeatAge, 100);
}

TEST_F(SupervisionTest, CircleBlinksWithHeartbeatsAndShowsGreenOnceRead) {
    struct Row {
        int toggle;
        QString readMark;
        switchlink::Rgb fill;
    };
    // With the toggle at 0 the circle is white whatever the read mark says. With the toggle at 1
    // it is orange before the mark reads OK and green afterwards.
    const Row rows[] = {
        {0, "", 0xFFFFFF}, {1, "", 0xFF8000}, {0, "OK", 0xFFFFFF}, {1, "OK", 0x00FF00}};
    for (const Row& row : rows) {
        // Gives each row its own number in a failure message: 0, 10, 2 and 12.
        SCOPED_TRACE(row.toggle * 10 + row.readMark.size());
        state.heartbeatToggle = row.toggle;
        state.readDoneMark = row.readMark;
        tick();
        EXPECT_EQ(supervision.model().circleFill, row.fill);
    }
}

// Two ticks stand for one second, with one heartbeat before the first of them. Each heartbeat
// flips the toggle, so the fill alternates starting with orange, and the silent second tick is far
// too short a gap to lose the link.
TEST_F(SupervisionTest, HeartbeatsEverySecondKeepLinkNormalAndBlinkTheCircle) {
    QVector<switchlink::Rgb> fills;
    for (int second = 0; second < 4; ++second) {
        receiveFrame(testing_support::hexBytes("FD 00 00 00 00 FF"));
        tick();
        fills << supervision.model().circleFill;
        tick();
        EXPECT_EQ(supervision.model().linkText, QStringLiteral("通信正常"));
    }
    EXPECT_EQ(fills, (QVector<switchlink::Rgb>{0xFF8000, 0xFFFFFF, 0xFF8000, 0xFFFFFF}));
}

TEST_F(SupervisionTest, SevenWaitingLinesShowSixAndTheSeventhAfterOneGoes) {
    // Port state 4 is a ringing port, which keeps its line on the display.
    for (int p = 0; p < 7; ++p) queueLine(p, QStringLiteral("line %1").arg(p), 4);
    tick();
    EXPECT_EQ(lineTexts(),
              (QStringList{"line 0", "line 1", "line 2", "line 3", "line 4", "line 5"}));
    // The seventh line is still in the ring, so the two positions differ. Six new lines start the
    // ring sound only once.
    EXPECT_NE(state.callDisplayIndex[0], state.callDisplayIndex[1]);
    EXPECT_EQ(sound.calls, QStringList{"loop:ring1.wav"});

    state.portState[2] = 5;  // answered
    tick();
    EXPECT_EQ(lineTexts(), (QStringList{"line 0", "line 1", "line 3", "line 4", "line 5", ""}));
    // The place freed at the bottom is reset fully, port and colour included, so nothing of the
    // old line carries over to the next one.
    EXPECT_EQ(state.callLines[5].port, kNoPort);
    EXPECT_EQ(state.callLines[5].colour, kCallLineBlue);
    tick();
    EXPECT_EQ(lineTexts(),
              (QStringList{"line 0", "line 1", "line 3", "line 4", "line 5", "line 6"}));
    EXPECT_EQ(state.callDisplayIndex[0], state.callDisplayIndex[1]);
}

// Port state 8 makes a line red, and one red line is enough to choose the alarm even though a blue
// line stands above it. The number in ringNo picks the file, so 3 gives ring3.wav.
TEST_F(SupervisionTest, AlarmBeatsRingAndRingReturnsWhenTheAlarmLineGoes) {
    state.ringNo = 3;
    queueLine(10, QStringLiteral("ext"), 4);
    queueLine(11, QStringLiteral("alarm"), 8);
    tick();
    EXPECT_EQ(state.callLines[0].colour, kCallLineBlue);
    EXPECT_EQ(state.callLines[1].colour, kCallLineRed);
    EXPECT_EQ(sound.calls, QStringList{"loop:alm.wav"});

    state.portState[11] = 0;
    // The sound was chosen before the line was removed, so no new sound starts until the next
    // tick.
    tick();  // the alarm line goes
    EXPECT_EQ(lineTexts(), (QStringList{"ext", "", "", "", "", ""}));
    tick();  // the sound choice runs again
    EXPECT_EQ(sound.calls, (QStringList{"loop:alm.wav", "loop:ring3.wav"}));
}

TEST_F(SupervisionTest, RingOffStartsNoRingButStillTheAlarm) {
    state.ringSwitchText = switchlink::kRingOffText;
    queueLine(1, QStringLiteral("blue"), 4);
    tick();
    EXPECT_TRUE(sound.calls.isEmpty());
    queueLine(2, QStringLiteral("red"), 8);
    tick();
    EXPECT_EQ(sound.calls, QStringList{"loop:alm.wav"});
}

// With the ring on, the ring loop takes over from the alarm. With it off there is nothing to take
// over, so the alarm loop has to be stopped explicitly although a blue line remains.
TEST_F(SupervisionTest, AlarmLeavingWithRingOffEndsTheAlarmSoundForTheOtherLines) {
    state.ringSwitchText = switchlink::kRingOffText;
    queueLine(1, QStringLiteral("blue"), 4);
    queueLine(2, QStringLiteral("red"), 8);
    tick();
    ASSERT_EQ(sound.calls, QStringList{"loop:alm.wav"});

    state.portState[2] = 0;
    tick();  // the alarm line goes; the blue one stays
    tick();  // the sound choice: no ring with the ring off, and no alarm left to sound
    EXPECT_EQ(sound.calls, (QStringList{"loop:alm.wav", "stop:STOP.WAV"}));
    EXPECT_EQ(lineTexts().first(), QStringLiteral("blue"));
}

TEST_F(SupervisionTest, StatusBarSaysAlarmWhileAnAlarmLineIsShown) {
    queueLine(2, QStringLiteral("red"), 8);
    tick();
    EXPECT_EQ(supervision.model().warningText, QStringLiteral("报警"));
    EXPECT_TRUE(supervision.alarmShown());

    // The parts of the warning text are joined by two spaces in a fixed order: alarm, standing
    // condition, notice.
    supervision.setStandingWarning(shell::kFilesNotWritableText);
    tick();
    EXPECT_EQ(supervision.model().warningText, QStringLiteral("报警  数据文件无法写入"));
    // A notice hides neither the alarm nor the standing condition: both come first.
    supervision.notifyOnce(QStringLiteral("未接记录文件不存在，已新建"), clock.now());
    tick();
    EXPECT_EQ(supervision.model().warningText,
              QStringLiteral("报警  数据文件无法写入  未接记录文件不存在，已新建"));
    // Lets the notice run out, so that after the alarm goes only the standing condition is left.
    clock.advanceSeconds(shell::Supervision::kNoticeSeconds);

    state.portState[2] = 0;
    tick();
    EXPECT_FALSE(supervision.alarmShown());
    EXPECT_EQ(supervision.model().warningText, QStringLiteral("数据文件无法写入"));
}

TEST_F(SupervisionTest, RingNumberOutsideOneToEightGivesOneBeep) {
    for (int ringNo : {0, 9, -1}) {
        SCOPED_TRACE(ringNo);
        // Each round compares only its own calls, so those of the round before have to go.
        sound.calls.clear();
        state.ringNo = ringNo;
        // Makes the tick choose a sound without any line having been queued.
        state.alertPending = 1;
        state.callLines[0].colour = kCallLineBlue;
        tick();
        EXPECT_EQ(sound.calls, QStringList{"beep"});
    }
}

// Losing the last line is handled at removal and does not wait for the next sound choice, unlike
// the loss of an alarm line while others remain.
TEST_F(SupervisionTest, LastLineAnsweredStopsTheSoundInTheSameTick) {
    queueLine(5, QStringLiteral("only"), 4);
    tick();
    state.portState[5] = 5;
    sound.calls.clear();
    tick();
    EXPECT_EQ(lineTexts(), (QStringList{"", "", "", "", "", ""}));
    EXPECT_EQ(sound.calls, QStringList{"stop:STOP.WAV"});
    EXPECT_EQ(state.alertPending, 0);
    // A further tick with nothing shown must not play the stop sound again.
    tick();
    EXPECT_EQ(sound.calls, QStringList{"stop:STOP.WAV"});
}

// While dutyShown is Y, a tick neither takes in the waiting line, nor removes the answered one on
// port 7, nor acts on alertPending.
TEST_F(SupervisionTest, DutyShownFreezesTheCallDisplay) {
    state.dutyShown = QStringLiteral("Y");
    state.callLines[0] = {QStringLiteral("已设值班 8001号"), kCallLineRed, kNoPort};
    queueLine(3, QStringLiteral("waiting"), 4);
    state.callLines[1] = {QStringLiteral("answered"), kCallLineBlue, 7};
    state.portState[7] = 5;
    state.alertPending = 1;
    tick();
    EXPECT_EQ(lineTexts(), (QStringList{"已设值班 8001号", "answered", "", "", "", ""}));
    EXPECT_NE(state.callDisplayIndex[0], state.callDisplayIndex[1]);
    EXPECT_TRUE(sound.calls.isEmpty());
    // The clock still runs.
    EXPECT_EQ(supervision.model().clockText, QStringLiteral("2024年01月01日 09时05分"));
}

// A line whose port is in state 0 is normally removed. Ports 500 and 511 are in that state too,
// yet their lines survive two ticks, because ports from 500 up are not examined.
TEST_F(SupervisionTest, LinesOfPortsFromFiveHundredUpStayLikeTheEmptyMarker) {
    queueLine(500, QStringLiteral("high"), 0);
    queueLine(511, QStringLiteral("higher"), 0);
    tick();
    tick();
    EXPECT_EQ(lineTexts(), (QStringList{"high", "higher", "", "", "", ""}));
}

TEST_F(SupervisionTest, MovedUpLineIsExaminedOnTheNextTick) {
    queueLine(1, QStringLiteral("a"), 4);
    queueLine(2, QStringLiteral("b"), 4);
    tick();
    state.portState[1] = 0;
    state.portState[2] = 0;
    tick();
    EXPECT_EQ(lineTexts(), (QStringList{"b", "", "", "", "", ""}));
    tick();
    EXPECT_EQ(lineTexts(), (QStringList{"", "", "", "", "", ""}));
}

TEST_F(SupervisionTest, StandingWarningGivesWayToTheRecordWarning) {
    supervision.setStandingWarning(shell::kFilesNotWritableText);
    tick();
    EXPECT_EQ(supervision.model().warningText, QStringLiteral("数据文件无法写入"));
}

// Conditions are kept by key, so each can be cleared without touching the others, and an empty
// text clears one. The standing warning comes after them.
TEST_F(SupervisionTest, ConditionsShowSideBySideAndGoWhenCleared) {
    supervision.setCondition(QStringLiteral("a"), QStringLiteral("甲已损坏"));
    supervision.setCondition(QStringLiteral("b"), QStringLiteral("乙不可用"));
    supervision.setStandingWarning(shell::kFilesNotWritableText);
    tick();
    EXPECT_EQ(supervision.model().warningText,
              QStringLiteral("甲已损坏  乙不可用  数据文件无法写入"));
    supervision.setCondition(QStringLiteral("a"), QString());
    supervision.setStandingWarning(QString());
    // No tick lies between the clearing and this check: the text is rebuilt at once.
    EXPECT_EQ(supervision.model().warningText, QStringLiteral("乙不可用"));
}

// A standing condition is never hidden by a passing notice: the condition shows first, the notice
// after it for its time.
TEST_F(SupervisionTest, NoticeShowsForItsTimeBesideTheStandingConditions) {
    supervision.setCondition(QStringLiteral("a"), QStringLiteral("甲已损坏"));
    supervision.notifyOnce(QStringLiteral("一"));
    supervision.notifyOnce(QStringLiteral("二"));
    supervision.notifyOnce(QStringLiteral("一"));  // already waiting: not again
    tick();
    EXPECT_EQ(supervision.model().warningText, QStringLiteral("甲已损坏  一"));
    // One second short of the limit the first notice still shows; at exactly kNoticeSeconds the
    // next takes its place. That one then gets its own full time, counted from when it appeared.
    clock.set(clock.now().addSecs(Supervision::kNoticeSeconds - 1));
    tick();
    EXPECT_EQ(supervision.model().warningText, QStringLiteral("甲已损坏  一"));
    clock.set(clock.now().addSecs(1));
    tick();
    EXPECT_EQ(supervision.model().warningText, QStringLiteral("甲已损坏  二"));
    clock.set(clock.now().addSecs(Supervision::kNoticeSeconds));
    tick();
    EXPECT_EQ(supervision.model().warningText, QStringLiteral("甲已损坏"));
}

TEST_F(SupervisionTest, ARecordThatCannotBeWrittenShowsBeforeANotice) {
    // Closed before removal, since a handle still open could go on writing to the removed file.
    callRecords.close();
    QFile::remove(callRecords.path());
    QDir(dir.path()).mkdir(QStringLiteral("huadan.dat"));  // a directory cannot take records
    // A start time on a port that is now in state 0 is a finished call, so the tick tries to write
    // its record and fails.
    state.callStartTime[3] = QStringLiteral("2024-01-01 09:00:00");
    state.portState[3] = 0;
    supervision.notifyOnce(QStringLiteral("说一次"));
    tick();
    EXPECT_EQ(supervision.model().warningText,
              shell::kRecordWriteFailedText + QStringLiteral("  说一次"));
    QDir(dir.path()).rmdir(QStringLiteral("huadan.dat"));
    // With the directory gone the record warning is dropped on the next tick, while the notice is
    // still within its time.
    tick();
    EXPECT_EQ(supervision.model().warningText, QStringLiteral("说一次"));
    clock.set(clock.now().addSecs(Supervision::kNoticeSeconds));
    tick();
    EXPECT_EQ(supervision.model().warningText, QString());
}

// The duty's red belongs to the duty: once it is cleared, a later call on line 0 whose port is
// neither ringing nor alarming shows blue and rings, never the alarm.
TEST_F(SupervisionTest, ClearedDutyLeavesLineZeroBlueForTheNextCall) {
    state.keyboardNo = 1;
    state.ringNo = 1;
    state.ringSwitchText = switchlink::kRingOnText;
    receiveFrame(testing_support::hexBytes("FB 01 00 00 00 01 02 FF"));
    ASSERT_EQ(state.callLines[0].colour, kCallLineRed);
    receiveFrame(testing_support::hexBytes("FB 01 00 00 0B 00 00 FF"));
    EXPECT_EQ(state.callLines[0].colour, kCallLineBlue);

    // A port already past ringing: its line is shown and sounded, then taken away on the same tick.
    queueLine(7, QStringLiteral("8007 李四"), 5);
    tick();

    // Checks for single entries and not the whole list, because removing the line in the same tick
    // can add a stop call.
    EXPECT_FALSE(sound.calls.contains(QStringLiteral("loop:alm.wav")));
    EXPECT_TRUE(sound.calls.contains(QStringLiteral("loop:ring1.wav")));
}

// Sounds that cannot be heard: said once with the reason, then a standing condition until they
// can; an alarm that cannot sound says so first.
TEST_F(SupervisionTest, SilentConsoleSaysSoOnceAndKeepsAStandingCondition) {
    sound.problemText = QStringLiteral("没有声音设备");
    tick();
    // The standing condition first, the passing notice with the reason after it.
    EXPECT_EQ(supervision.model().warningText,
              shell::kSoundFailedText + QStringLiteral("  声音无法播放：没有声音设备"));
    clock.set(clock.now().addSecs(Supervision::kNoticeSeconds));
    tick();
    EXPECT_EQ(supervision.model().warningText, shell::kSoundFailedText);

    queueLine(3, QStringLiteral("8003 报警"), 8);
    // The alarm line is shown but cannot be heard, so the silent-alarm text replaces the usual
    // alarm text and stands ahead of the sound condition.
    tick();
    EXPECT_EQ(supervision.model().warningText,
              shell::kAlarmSilentText + QStringLiteral("  ") + shell::kSoundFailedText);

    sound.problemText.clear();
    // Once the problem text is empty, one tick removes the sound condition and brings back the
    // usual alarm text.
    tick();
    EXPECT_EQ(supervision.model().warningText, shell::kAlarmShownText);
    state.portState[3] = 0;
    tick();
    EXPECT_TRUE(supervision.model().warningText.isEmpty());
    // The same problem coming back later is said again.
    sound.problemText = QStringLiteral("声音文件 ring1.wav 不存在");
    tick();
    EXPECT_EQ(supervision.model().warningText,
              shell::kSoundFailedText + QStringLiteral("  声音无法播放：声音文件 ring1.wav 不存在"));
}

struct DisplaySequenceCase {
    const char* name;
    // Frames in arrival order, "|" between them; "tick" is a supervision tick.
    const char* steps;
    const char* lineZero;
    const char* lineOne;
    switchlink::Rgb lineZeroColour;
};

// Lets GoogleTest print a case by its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const DisplaySequenceCase& c) { return os << c.name; }

class CallDisplaySequence : public SupervisionTest,
                            public ::testing::WithParamInterface<DisplaySequenceCase> {};

// Duty, reset notices and calls in the orders a switch sends them: after the duty goes, the next
// call takes line 0 in its own colour.
TEST_P(CallDisplaySequence, NextCallTakesLineZero) {
    state.keyboardNo = 1;
    state.callDisplayKeyboard = 1;
    state.ringNo = 3;
    // The shown text is the port's number text followed by the name from the FA frame, as in 8007
    // 张.
    state.portNumberText[5] = QStringLiteral("8005");
    state.portNumberText[7] = QStringLiteral("8007");
    const QStringList steps = QString::fromLatin1(GetParam().steps).split(u'|');
    QByteArray together;
    for (const QString& step : steps) {
        if (step == QStringLiteral("tick")) {
            // Delivers what has gathered since the last tick as one read and leaves the buffer
            // empty for the next. Two ticks in a row deliver nothing in between.
            if (!together.isEmpty()) receiveFrame(std::exchange(together, {}));
            tick();
            continue;
        }
        // Frames between two ticks arrive as one read, as they do when the switch is quick.
        together += testing_support::hexBytes(step.toLatin1().constData());
    }
    // A sequence may end in frames without a tick, so the rest is delivered here and the tick
    // below shows it.
    if (!together.isEmpty()) receiveFrame(together);
    tick();
    EXPECT_EQ(state.callLines[0].text, QString::fromUtf8(GetParam().lineZero));
    EXPECT_EQ(state.callLines[1].text, QString::fromUtf8(GetParam().lineOne));
    EXPECT_EQ(state.callLines[0].colour, GetParam().lineZeroColour);
}

// FB: duty set (port 12) / cleared, call display for keyboard 1; FA: the caller's name on port 5 or 7; F9: a port's state; F1:
// reset notice.
INSTANTIATE_TEST_SUITE_P(
    Frames, CallDisplaySequence,
    ::testing::Values(
        DisplaySequenceCase{"CallDuringDutyResetItsStateDutyClearedNewCall",
                            "FB 01 00 01 00 01 02 FF|tick|FA 01 00 00 05 55 45 FF|tick|"
                            "F1 5A A5 55 AA FF|F9 00 00 05 04 FF|tick|FB 01 00 01 0B 00 00 FF|"
                            "FA 01 00 00 07 55 45 FF|F9 00 00 07 04 FF",
                            "8007 张", "", kCallLineBlue},
        DisplaySequenceCase{"AllInOneRead",
                            "FB 01 00 01 00 01 02 FF|FA 01 00 00 05 55 45 FF|F1 5A A5 55 AA FF|"
                            "F9 00 00 05 04 FF|FB 01 00 01 0B 00 00 FF|FA 01 00 00 07 55 45 FF|"
                            "F9 00 00 07 04 FF",
                            "8007 张", "", kCallLineBlue},
        DisplaySequenceCase{"CallAfterTheResetIsKeptAndTheNewOneFollows",
                            "FB 01 00 01 00 01 02 FF|tick|F1 5A A5 55 AA FF|"
                            "FA 01 00 00 05 55 45 FF|F9 00 00 05 04 FF|tick|"
                            "FB 01 00 01 0B 00 00 FF|FA 01 00 00 07 55 45 FF|F9 00 00 07 04 FF",
                            "8005 张", "8007 张", kCallLineBlue},
        DisplaySequenceCase{"ResetUnderTheDutyThenAnAlarm",
                            "FB 01 00 01 00 01 02 FF|tick|F1 5A A5 55 AA FF|tick|"
                            "FB 01 00 01 0B 00 00 FF|F9 00 00 07 08 FF|FA 01 00 00 07 55 45 FF",
                            "8007 张", "", kCallLineRed}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
