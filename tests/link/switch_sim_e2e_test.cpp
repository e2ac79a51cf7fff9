// The console's link against the switch simulator over a pseudo-terminal: reading the switch, keys,
// commands, a flood.
#include <gtest/gtest.h>
#include <functional>

#include <QVector>

#include "link/frame_link.h"
#include "link/frames.h"
#include "link/opfx.h"
#include "support/run_until.h"
#include "support/serial_console.h"

#ifdef SWITCH_SIM_PATH

#include "support/switch_sim_process.h"

namespace {

using platform::OpenResult;

// Runs the simulator as a separate process and works it from two sides: frames go out through the
// fixture's link, and text commands go to the process directly. Answers show up in the fixture's
// switch state, while the simulator's log shows what it received. A test calls start first, then
// sends, then keeps ticking the link until the expected state or log line is there. Only the flood
// test runs without --fast, and it ticks at the link's own cut interval.
constexpr int kRealTickMs = switchlink::FrameLink::kCutIntervalMs;

using testing_support::runSteps;

// Ticks the link every few milliseconds until done() holds or the deadline passes.
bool runUntil(switchlink::FrameLink& link, const std::function<bool()>& done,
              int deadlineMs = 15000) {
    return testing_support::runLinkUntil(link, done, deadlineMs);
}

class SwitchSimLink : public ::testing::Test, protected testing_support::SerialLink {
  protected:
    // Heartbeats are off unless a test asks for them, so they do not mix with the frames under
    // test. The extra arguments come last, which lets the heartbeat test put its 50 after the 0
    // given here.
    void start(const QStringList& extraArgs) {
        ASSERT_TRUE(sim.start(QStringList{QStringLiteral("--heartbeat-ms"), QStringLiteral("0")} +
                              extraArgs))
            << sim.failure();
        ASSERT_EQ(port.open(sim.consoleSide(), {}), OpenResult::Opened);
    }
    // The console side is closed while the simulator still holds the other end of the terminal.
    void TearDown() override {
        port.close();
        sim.stop();
    }
    void command(const QByteArray& line) { sim.write(line); }
    bool logged(const QByteArray& line) const { return sim.logged(line); }
    int count(const QByteArray& line) const { return sim.count(line); }
    bool waitLogged(const QByteArray& line, int deadlineMs = 15000) {
        return sim.waitLogged(line, deadlineMs);
    }

    // The callback keeps the link ticking while the helper waits for a log line. The SerialLink
    // base is built before this member and destroyed after it, so link outlives the callback.
    testing_support::SwitchSimProcess sim{[this] { link.tick(); }};
};

TEST_F(SwitchSimLink, ReadRequestNumbersEveryBoardAndGivesThePassword) {
    start({QStringLiteral("--fast")});
    link.send(switchlink::readRequestFrame());
    // Reset before the first tick, so the 64 checked below was counted up by this read.
    state.readProgress = 0;
    ASSERT_TRUE(runUntil(link, [&] { return state.readDoneMark == switchlink::kReadDoneMark; }));

    EXPECT_TRUE(logged("rx FC 5A A5 55 AA FF"));
    EXPECT_TRUE(state.readProgressText.endsWith(QStringLiteral(" 读数据完成")));
    EXPECT_EQ(state.readProgress, 64);
    EXPECT_EQ(state.numberBase, 8000);
    EXPECT_EQ(state.info.switchPassword, (std::array<int, 3>{12, 34, 56}));
    // The rows take both ends of each numbering range: ports 0 to 319 are the base 8000 plus the
    // port, 320 to 351 count from T-01 and 352 to 367 from EM-01. Port 351 is thus 351 - 320 + 1 =
    // 32. From 368 on the text is empty.
    const struct {
        int port;
        const char* number;
    } numbers[] = {{0, "8000"},    {123, "8123"},  {319, "8319"}, {320, "T-01"}, {351, "T-32"},
                   {352, "EM-01"}, {367, "EM-16"}, {368, ""},     {480, ""}};
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.port);
        EXPECT_EQ(state.portNumberText[n.port], QString::fromLatin1(n.number));
    }
    EXPECT_EQ(state.slotType[46], 129);
    EXPECT_EQ(state.slotType[47], 52);
    // The index is slot * 8 + circuit, both counted from 0, which makes this entry 9.
    EXPECT_EQ(state.portCategory[8 + 1], 0x11);  // slot 1, circuit 1: group 1, class 1
}

TEST_F(SwitchSimLink, KeyPressReachesTheSimAndItsStateComesBack) {
    start({QStringLiteral("--fast")});
    link.send(switchlink::keyPressFrame(1, 123));
    ASSERT_TRUE(runUntil(link, [&] { return state.portState[123] == 5; }));
    // Port 123 travels as the digits 01 02 03. The byte before the closing FF brings the sum to
    // FF: F1 + 01 + 01 + 02 + 03 = F8, and F8 + 07 = FF.
    EXPECT_TRUE(logged("rx F1 01 01 02 03 07 FF"));

    link.send(switchlink::keyPressFrame(1, 123));  // the second press hangs up
    EXPECT_TRUE(runUntil(
        link, [&] { return state.portState[123] == 0 && count("rx F1 01 01 02 03 07 FF") == 2; }));
}

TEST_F(SwitchSimLink, FunctionKeyTogglesItsLampForThisKeyboard) {
    start({QStringLiteral("--fast"), QStringLiteral("--keyboard"), QStringLiteral("2")});
    state.keyboardNo = 2;
    link.send(switchlink::functionKeyFrame(2, 0));
    ASSERT_TRUE(runUntil(link, [&] { return state.functionKeyLamps == 1; }));
    EXPECT_EQ(state.callDisplayKeyboard, 2);
    link.send(switchlink::functionKeyFrame(2, 7));  // sent escaped: keyboard byte 0x82
    // One bit per key: key 0 is 0x01 and key 7 is 0x80, together 0x81. Pressing key 0 again clears
    // its bit and leaves 0x80.
    EXPECT_TRUE(runUntil(link, [&] { return state.functionKeyLamps == 0x81; }));
    link.send(switchlink::functionKeyFrame(2, 0));
    EXPECT_TRUE(runUntil(link, [&] { return state.functionKeyLamps == 0x80; }));
}

TEST_F(SwitchSimLink, StdinCommandsArriveAsFramesAndAnswerOk) {
    start({QStringLiteral("--fast")});
    command("status");
    command("call-number 3 8012");
    command("state 3 4");
    command("test 40 129");
    command("state 600 1");
    // Four of the five commands are valid, hence four ok lines. The log and the terminal are
    // separate channels, so the last frame is awaited too; once port 40 has its result, the
    // earlier frames have been applied.
    ASSERT_TRUE(
        runUntil(link, [&] { return count("ok") == 4 && state.portTestResult[40] == 129; }));
    EXPECT_TRUE(logged("error: not a port 0..511: 600"));
    EXPECT_EQ(state.portState[3], 4);
    EXPECT_EQ(state.portRingingCaller[3], QStringLiteral(" 01/01 09:05   8012"));

    // Going from ringing to idle without a call in between counts as missed, and the caller text
    // kept for the port becomes the missed entry.
    command("state 3 0");  // rang out
    EXPECT_TRUE(runUntil(link, [&] { return state.missedCount == 1; }));
    EXPECT_EQ(state.missedCalls[0], QStringLiteral(" 01/01 09:05   8012"));
}

// The states a port went through, frame by frame: frames that arrive together are applied together.
class PortStates final : public switchlink::LinkObserver {
  public:
    explicit PortStates(int port) : port_(port) {}
    void frameReceived(const std::uint8_t* f, int length, bool known) override {
        // Bytes 1 to 3 are the decimal digits of the port, so 1, 2, 3 gives 100 + 20 + 3 = 123;
        // byte 4 is the state.
        if (known && f[0] == switchlink::in::kPortState && length == 6 &&
            f[1] * 100 + f[2] * 10 + f[3] == port_)
            states.push_back(f[4]);
    }
    void junkDropped(int) override {}
    void frameSent(const QByteArray&) override {}
    void bytesOverrun(qint64) override {}
    QVector<int> states;

  private:
    int port_;
};

TEST_F(SwitchSimLink, AnsweredCallScenarioStartsAndEndsACall) {
    PortStates port5(5);
    // Set before the port is opened, so that no state of the call goes by unseen.
    link.setObserver(&port5);
    start({QStringLiteral("--fast")});
    command("scenario answered-call 5 12 0");
    ASSERT_TRUE(runUntil(link, [&] { return !state.callStartTime[5].isEmpty(); }));
    EXPECT_EQ(state.callPartner[5], 12);
    EXPECT_TRUE(port5.states.contains(5)) << "the call was in progress";
    EXPECT_TRUE(state.portRingingCaller[5].isEmpty()) << "an answered call is not missed";
    EXPECT_TRUE(runUntil(link, [&] { return logged("ok") && state.portState[5] == 0; }));
    EXPECT_EQ(state.missedCount, 0);
    // port5 ends with this test body, but the link lives on in the fixture.
    link.setObserver(nullptr);
}

TEST_F(SwitchSimLink, IdentificationTextIsLoggedAsOneFrame) {
    start({QStringLiteral("--fast")});
    link.sendPieces(switchlink::identTextPieces(QStringLiteral("中AB")));
    // Two bytes per character: 56 50 for 中, 23 41 for A, 23 42 for B. These are GB2312 codes with
    // the high bits cleared, the letters in their full-width form.
    EXPECT_TRUE(waitLogged("rx F8 08 56 50 23 41 23 42 FF FF"));
}

TEST_F(SwitchSimLink, SimLogsJunkAndBrokenFramesAndIgnoresABadChecksum) {
    start({QStringLiteral("--fast")});
    QByteArray badSum = switchlink::keyPressFrame(1, 7);
    // Byte 5 is the check byte, 06 for port 7. Raised to 07 it leaves a frame of the right shape
    // whose sum is wrong.
    badSum[5] = static_cast<char>(badSum[5] + 1);
    port.write(QByteArray::fromHex("0102") + badSum);
    port.write(QByteArray::fromHex("F1010000") + switchlink::keyPressFrame(1, 8));  // end byte lost
    // Waiting for the last frame sent means the log lines for the earlier bytes have been written
    // by then.
    ASSERT_TRUE(waitLogged("rx F1 01 00 00 08 05 FF"));
    EXPECT_TRUE(logged("junk 01 02"));
    EXPECT_TRUE(logged("rx " + badSum.toHex(' ').toUpper()));
    EXPECT_TRUE(logged("broken F1 01 00 00"));
    ASSERT_TRUE(runUntil(link, [&] { return state.portState[8] == 5; }));
    // Port 8 was pressed later and has its answer already, so an answer for port 7 would have
    // arrived before it.
    EXPECT_EQ(state.portState[7], 0) << "a frame that does not add up gets no answer";
}

TEST_F(SwitchSimLink, HeartbeatsFlipTheToggle) {
    start({QStringLiteral("--fast"), QStringLiteral("--heartbeat-ms"), QStringLiteral("50")});
    // Any value but 0 will do here; the check below then shows that the heartbeat reset it.
    state.heartbeatAge = 7;
    ASSERT_TRUE(runUntil(link, [&] { return state.heartbeatToggle == 1; }));
    EXPECT_EQ(state.heartbeatAge, 0);
    EXPECT_TRUE(runUntil(link, [&] { return state.heartbeatToggle == 0; }));
}

// At the real line rate the switch sends twice as many frames as one cut per 50 ms tick would
// take; none may be lost, and each is applied in order.
TEST_F(SwitchSimLink, FloodAtFullLineRateLosesNoFrame) {
    start({});
    command("scenario flood 3");
    // Done means the simulator has finished sending, the port has no bytes waiting and the ring
    // holds none uncut.
    const auto tickAndCount = [&] {
        link.tick();
        return logged("ok") && link.ring().isEmpty() && port.bytesAvailable() == 0;
    };
    ASSERT_TRUE(runSteps(tickAndCount, 30000, kRealTickMs));

    constexpr int kSent = 3 * 240 / 6;  // three seconds of 6-byte frames at 240 bytes a second
    EXPECT_TRUE(logged("flood sent " + QByteArray::number(kSent) + " frames"));
    std::array<int, switchlink::kPortTableSize> expected{};
    constexpr int kStates[] = {5, 0, 2, 7, 4, 0};
    // Replays the flood in sending order, later frames overwriting earlier ones on the same port.
    // Frame 3, for example, sets port 21 % kKeyboardPortCount to state 7.
    for (int i = 0; i < kSent; ++i)
        expected[(i * 7) % switchlink::kKeyboardPortCount] = kStates[i % 6];
    EXPECT_EQ(state.portState, expected);
    // Catches a lost frame that the table cannot show, such as a state 0 for a port that was
    // already 0. With heartbeats off, the count is exactly 3 * 240 / 6 = 120.
    EXPECT_EQ(link.framesCut(), kSent);
}

}  // namespace

#endif
