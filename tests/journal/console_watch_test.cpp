// What the console's work leaves in the journal: calls, the link, settings sent, reads and the
// console's own settings, driven through the frame link and the supervision tick.
#include <gtest/gtest.h>

#include <functional>

#include "journal/console_watch.h"
#include "link/frames.h"
#include "shell/call_recorder.h"
#include "shell/supervision.h"
#include "support/console_fixture.h"
#include "support/recording_events.h"

namespace {

using journal::EventKind;
using testing_support::hexBytes;

// In the received frames a port is spelled one decimal digit per byte, so 00 01 02 is port 12 and
// the 00 01 03 in the call record case is port 13.
constexpr int kPort = 12;  // digits 0 1 2

// A console wired the way a scenario needs it: received frames change the state, tick() lets
// supervision and then the watch look at that state, and frames the console sends go straight to
// the watch. What the watch journals collects in sink, which starts empty.
class WatchedConsole : public testing_support::ConsoleFixture {
  public:
    // The port's number and name are set before the first event, because the rows for this port
    // are checked against both. Base class and members are already built when this body runs, so
    // the link, the clock and the watch can be used here.
    WatchedConsole() {
        state.portNumberText[kPort] = QStringLiteral("8012");
        state.callDisplayKeyboard = 1;
        names.writeName(kPort, QStringLiteral("调度室"));
        // Connected without a context object, the lambda runs inside the sender's emit. A sent
        // frame is therefore journaled at once with the current clock time, which is why the
        // scenarios that only send frames need no tick.
        QObject::connect(&link, &switchlink::FrameLink::frameSent,
                         [this](const QByteArray& f) { watch.frameSent(f, clock.now()); });
        watch.begin(linkAlive(), port.isOpen());
        tick();  // the port's opening
        // Drops the row for the port's opening; otherwise it would come first in every scenario
        // and upset the exact row count.
        sink.events.clear();
    }

    bool linkAlive() const { return supervision.model().linkText == shell::kLinkNormalText; }
    // One step is half a second of fixture time, so seven steps make 3.5 s without any real
    // waiting. Supervision has to run before the watch: linkAlive() reads the text supervision
    // holds, and the other order would hand the watch the state of the step before.
    void tick() {
        clock.set(clock.now().addMSecs(500));
        supervision.tick(clock.now());
        watch.tick(clock.now(), linkAlive(), port.isOpen());
    }
    void frame(const char* hex) { receiveFrame(hexBytes(hex)); }
    void heartbeat() { frame("FD 00 00 00 00 FF"); }

    // Members are built in the order written here. The recorder must come before supervision and
    // the sink before the watch, since each is passed to the constructor of the later one.
    shell::CallRecorder recorder{state, callRecords};
    shell::Supervision supervision{state, sound, recorder};
    testing_support::RecordingEvents sink;
    journal::ConsoleWatch watch{state, names, callRecords, sink};
};

// One expected journal row. Port is journal::kNoPort for events that belong to no port; for kPort
// the test also checks the number and name.
struct Row {
    EventKind kind;
    int port;
    QString detail;  // a part of the detail
};

// The steps take the console as an argument because the scenarios are created when the tests are
// registered, before a console exists. Empty rows mean that nothing may be journaled.
struct Scenario {
    const char* name;
    std::function<void(WatchedConsole&)> run;
    QVector<Row> rows;
};

// Shown in test output instead of the raw bytes of the case.
void PrintTo(const Scenario& c, std::ostream* os) { *os << c.name; }

class ConsoleWatchScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(ConsoleWatchScenario, LeavesExactlyTheExpectedRows) {
    WatchedConsole console;
    GetParam().run(console);
    const auto& events = console.sink.events;
    // Stops here on a wrong count, as the loop indexes the expected rows by the position of the
    // actual ones.
    ASSERT_EQ(events.size(), GetParam().rows.size());
    for (int i = 0; i < events.size(); ++i) {
        const Row& want = GetParam().rows[i];
        // Adds the actual detail text to a failure, which the bare true or false of contains()
        // would not show.
        SCOPED_TRACE(events[i].detail.toStdString());
        EXPECT_EQ(events[i].kind, want.kind) << "row " << i;
        EXPECT_EQ(events[i].port, want.port) << "row " << i;
        EXPECT_TRUE(events[i].detail.contains(want.detail)) << "row " << i;
        if (want.port == kPort) {
            EXPECT_EQ(events[i].number, QStringLiteral("8012"));
            EXPECT_EQ(events[i].name, QStringLiteral("调度室"));
        }
    }
}

// Text and ringing state both arrive before the tick, so the watch meets a call that already has
// its caller's text.
void ringingCall(WatchedConsole& c) {
    c.heartbeat();
    c.frame("FA 01 00 01 02 55 45 FF");  // name line "8012 张"
    c.frame("F9 00 01 02 04 FF");        // ringing
    c.tick();
}

// Every scenario gets a fresh console, so no rows or record numbers carry over. Its name becomes
// part of the test name and must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, ConsoleWatchScenario,
    ::testing::Values(
        Scenario{"MissedCall",
                 [](WatchedConsole& c) {
                     ringingCall(c);
                     c.heartbeat();
                     // State 04 goes to 00 with no 05 between, and that makes the call a missed
                     // one; AnsweredCall gets 05 at this point instead.
                     c.frame("F9 00 01 02 00 FF");  // rang out
                     c.tick();
                 },
                 {{EventKind::CallShown, kPort, QStringLiteral("来电 8012 张")},
                  {EventKind::CallMissed, kPort, QStringLiteral("8012 张")}}},
        Scenario{"MissedCallShownOnTwoLines",
                 [](WatchedConsole& c) {
                     c.frame("FA 01 00 01 02 55 45 FF");        // name line "8012 张"
                     // Same port, second line: 08 0A 01 03 reads as 8013, with zero sent as 0A
                     // here. Both lines give a row of their own, but the call is missed once, with
                     // this line's text.
                     c.frame("FA 81 00 01 02 08 0A 01 03 FF");  // number line "8013"
                     c.frame("F9 00 01 02 04 FF");
                     c.tick();
                     c.frame("F9 00 01 02 00 FF");
                     c.tick();  // the first line leaves with the missed call
                     c.tick();  // the second one a tick later
                 },
                 {{EventKind::CallShown, kPort, QStringLiteral("来电 8012 张")},
                  {EventKind::CallShown, kPort, QStringLiteral("来电 8013")},
                  {EventKind::CallMissed, kPort, QStringLiteral("8013")}}},
        Scenario{"AnsweredCall",
                 [](WatchedConsole& c) {
                     ringingCall(c);
                     c.heartbeat();
                     c.frame("F9 00 01 02 05 FF");  // in call
                     c.tick();
                 },
                 {{EventKind::CallShown, kPort, QStringLiteral("8012 张")},
                  {EventKind::CallAnswered, kPort, QStringLiteral("8012 张")}}},
        Scenario{"AlarmCall",
                 [](WatchedConsole& c) {
                     c.frame("FA 01 00 01 02 55 45 FF");
                     // The text frame is the same as for an ordinary call; state 08 in place of 04
                     // is what turns the row into an alarm.
                     c.frame("F9 00 01 02 08 FF");
                     c.tick();
                 },
                 {{EventKind::AlarmShown, kPort, QStringLiteral("报警 8012 张")}}},
        Scenario{
            "AlarmNobodyAnswers",
            [](WatchedConsole& c) {
                c.frame("FA 01 00 01 02 55 45 FF");  // the caller's text first
                c.frame("F9 00 01 02 08 FF");        // then the alarm state: not an answer
                c.tick();
                // The fixture clock starts at 09:05:00 on 1 January and has moved by a few half
                // seconds, so the missed alarm still reads 01/01 09:05.
                c.frame("F9 00 01 02 00 FF");
                c.tick();
            },
            {{EventKind::AlarmShown, kPort, QStringLiteral("报警 8012 张")},
             {EventKind::AlarmMissed, kPort, QStringLiteral("报警未接 01/01 09:05   8012 张")}}},
        Scenario{"ShortestLinkLoss",
                 [](WatchedConsole& c) {
                     // Seven silent steps are 3.5 s, enough to lose the link. The five-second case
                     // adds eight more, 8 x 0.5 = 4 s, which is the difference between the two
                     // expected lengths.
                     for (int i = 0; i < 7; ++i) c.tick();
                     c.heartbeat();
                     c.tick();
                 },
                 {{EventKind::LinkLost, journal::kNoPort, QStringLiteral("通信中断")},
                  {EventKind::LinkRestored, journal::kNoPort, QStringLiteral("中断 1 秒")}}},
        Scenario{"BusyLineWithoutHeartbeatsIsNoOutage",
                 [](WatchedConsole& c) {
                     // An extension test answering: result frames, no heartbeat, for 10 s.
                     for (int i = 0; i < 20; ++i) {
                         // A frame in every step keeps the silence at half a second, although the
                         // whole run is far longer than the 3.5 s that loses the link elsewhere.
                         c.frame("F5 00 01 02 80 FF");
                         c.tick();
                     }
                 },
                 {}},
        Scenario{"LinkLossOfFiveSeconds",
                 [](WatchedConsole& c) {
                     for (int i = 0; i < 7; ++i) c.tick();  // no heartbeat for 3.5 s
                     for (int i = 0; i < 8; ++i) c.tick();
                     c.heartbeat();
                     c.tick();
                 },
                 {{EventKind::LinkLost, journal::kNoPort, QStringLiteral("通信中断")},
                  {EventKind::LinkRestored, journal::kNoPort, QStringLiteral("中断 5 秒")}}},
        Scenario{"CategoryChange",
                 [](WatchedConsole& c) { c.link.send(switchlink::categoryFrame(1, kPort, 3)); },
                 {{EventKind::SettingSent, kPort, QStringLiteral("设置类别 端口8012 类别 3")}}},
        Scenario{"PasswordChangeNeverCarriesTheDigits",
                 [](WatchedConsole& c) {
                     c.link.send(*switchlink::passwordFrame(1, QStringLiteral("654321")));
                 },
                 {{EventKind::SettingSent, journal::kNoPort, QStringLiteral("修改密码")}}},
        Scenario{"IdentificationText",
                 [](WatchedConsole& c) {
                     // The text may go out in several frames, yet one row with the whole text is
                     // expected, not one per piece.
                     c.link.sendPieces(switchlink::identTextPieces(QStringLiteral("A中")));
                 },
                 {{EventKind::SettingSent, journal::kNoPort, QStringLiteral("识别文本 A中")}}},
        Scenario{"KeyPressIsTheDispatchersCallNotASetting",
                 [](WatchedConsole& c) {
                     c.link.send(switchlink::keyPressFrame(1, kPort));
                     // The function key adds no row: the single row expected is that of the port
                     // key before it.
                     c.link.send(switchlink::functionKeyFrame(1, 3));
                 },
                 {{EventKind::DispatcherCall, kPort, QStringLiteral("呼叫 端口8012")}}},
        Scenario{
            "ExtensionTestInWords",
            [](WatchedConsole& c) {
                c.link.send(switchlink::testFrame(1, 0, 0, 0));
                // The last three arguments are the port's digits, 0 1 2 for port 12. The row names
                // the port in its text but carries kNoPort, unlike a category change.
                c.link.send(switchlink::testFrame(1, 0, 1, 2));
                c.link.send(switchlink::testFrame(1, 5, 0, 0));
            },
            {{EventKind::SettingSent, journal::kNoPort, QStringLiteral("分机测试 开始 1-224门")},
             {EventKind::SettingSent, journal::kNoPort, QStringLiteral("分机测试 端口8012")},
             {EventKind::SettingSent, journal::kNoPort, QStringLiteral("分机测试 结束")}}},
        Scenario{"ReadOfTheSwitch",
                 [](WatchedConsole& c) {
                     c.link.send(switchlink::readRequestFrame());
                     c.state.readProgress = 0;
                     // Slots 8 to 68 make the 61 that the finishing row must count; byte 1 of each
                     // frame holds the slot.
                     for (int s = 8; s < 8 + 61; ++s) {
                         QByteArray f = hexBytes("F8 00 11 01 01 01 01 01 01 01 01 FF");
                         f[1] = static_cast<char>(s);
                         c.receiveFrame(f);
                     }
                     // The frame that ends the read: 29 bytes, zero except for the start byte F7,
                     // the 8 in byte 1 and the end byte FF at index 28.
                     QByteArray info(29, '\0');
                     info[0] = static_cast<char>(0xF7);
                     info[1] = 8;
                     info[28] = static_cast<char>(0xFF);
                     c.receiveFrame(info);
                     c.tick();
                 },
                 {{EventKind::ReadStarted, journal::kNoPort, QStringLiteral("读数据请求")},
                  {EventKind::ReadFinished, journal::kNoPort, QStringLiteral("槽位 61 个")}}},
        Scenario{
            "ConsoleSettingsChanged",
            [](WatchedConsole& c) {
                c.state.keyboardNo = 2;
                // Two settings change within one step and must share a single row; the expected
                // text covers the keyboard part of it.
                c.state.ringNo = 5;
                c.tick();
            },
            {{EventKind::ConsoleSettingChanged, journal::kNoPort, QStringLiteral("键盘号 1→2")}}},
        Scenario{"CallRecordWritten",
                 [](WatchedConsole& c) {
                     // This call never passes through the ringing state, so the record is the only
                     // row. It gets number 1 because the console is fresh.
                     c.frame("FC 00 01 02 00 01 03 FF");  // call start on port 12 with 13
                     c.frame("F9 00 01 02 05 FF");
                     c.tick();
                     c.frame("F9 00 01 02 00 FF");  // hung up
                     c.tick();
                 },
                 {{EventKind::RecordWritten, journal::kNoPort, QStringLiteral("记录号 1")}}}),
    [](const auto& info) { return std::string(info.param.name); });

// An outage is never "0 seconds": under a second says so, anything longer rounds up.
TEST(ConsoleWatch, OutageLengthRoundsUpAndSaysWhenUnderASecond) {
    // The boundaries matter here: 999 ms is still under a second, 1000 is exactly 1, and 1001 is
    // already 2. Long outages stay in seconds, so 61500 ms gives 62 and not a minute.
    const std::pair<qint64, const char*> cases[] = {
        {0, "中断不到1秒"},  {800, "中断不到1秒"}, {999, "中断不到1秒"}, {1000, "中断 1 秒"},
        {1001, "中断 2 秒"}, {1800, "中断 2 秒"},  {5000, "中断 5 秒"},  {61500, "中断 62 秒"}};
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(journal::outageText(ms), QString::fromUtf8(text)) << ms;
}

// Uses the plain fixture and its own watch, because WatchedConsole throws away the very rows that
// are checked here. Link state stays true throughout, so no link rows mix in.
TEST(ConsoleWatch, PortStatusAtStartAndLaterAreJournaled) {
    testing_support::ConsoleFixture console;
    testing_support::RecordingEvents sink;
    journal::ConsoleWatch watch{console.state, console.names, console.callRecords, sink};
    // Set before begin() so that the watch finds the busy port at its start. Begin and the first
    // tick see the same status and together must leave one row, not two.
    console.state.portStatusText = QStringLiteral("串口1忙");
    console.port.close();
    watch.begin(true, false);
    watch.tick(console.clock.now(), true, false);
    console.state.portStatusText = QStringLiteral("使用串口2");
    watch.tick(console.clock.now(), true, true);
    // The status text still says port 2 is in use; the closing is recognised from the open flag
    // alone.
    watch.tick(console.clock.now(), true, false);
    ASSERT_EQ(sink.events.size(), 3);
    EXPECT_EQ(sink.events[0].kind, EventKind::SerialBusy);
    EXPECT_EQ(sink.events[1].kind, EventKind::SerialOpened);
    EXPECT_EQ(sink.events[2].kind, EventKind::SerialClosed);
}

}  // namespace
