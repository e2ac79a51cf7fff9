// A room of consoles on one simulated switch, each on its own pseudo-terminal: who hears what.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "link/frames.h"
#include "support/run_until.h"
#include "support/serial_console.h"

#ifdef SWITCH_SIM_PATH

#include "support/switch_sim_process.h"

namespace {

using platform::OpenResult;

// Starts one simulator with several consoles and gives keyboards 1 and 2 a port, link and switch
// state of their own, so a test can check that a frame reaches one console and stays away from the
// other. startRoom has to come first: it opens both terminals and numbers the states. Waiting goes
// through waitFor, during which the callback given to the simulator helper ticks both links. The
// options test needs no room and runs the program directly, expecting it to exit.
class SwitchSimRoom : public ::testing::Test {
  protected:
    void startRoom(int consoles, const QStringList& extra = {}) {
        ASSERT_TRUE(sim.start(QStringList{QStringLiteral("--fast"),
                                          QStringLiteral("--heartbeat-ms"), QStringLiteral("0"),
                                          QStringLiteral("--consoles"), QString::number(consoles)} +
                              extra))
            << sim.failure();
        // Two terminals are opened whatever the size of the room, so consoles must be at least 2.
        // Further keyboards get a terminal that nothing here opens.
        for (int k = 1; k <= 2; ++k) {
            ASSERT_FALSE(sim.consoleSideOf(k).isEmpty()) << k;
            ASSERT_EQ(console(k).port.open(sim.consoleSideOf(k), {}), OpenResult::Opened);
            console(k).state.keyboardNo = k;
        }
    }
    void TearDown() override {
        first.port.close();
        second.port.close();
        sim.stop();
    }
    // Any number but 1 gives the second console; callers pass 1 or 2.
    testing_support::SerialLink& console(int keyboard) { return keyboard == 1 ? first : second; }
    bool waitFor(const std::function<bool()>& done) { return sim.waitUntil(done); }

    testing_support::SerialLink first;
    testing_support::SerialLink second;
    // Declared after both consoles and so destroyed before them, which keeps the links valid for
    // as long as the callback can run.
    testing_support::SwitchSimProcess sim{[this] {
        first.link.tick();
        second.link.tick();
    }};
};

TEST_F(SwitchSimRoom, EachConsoleHearsWhatTheSwitchWouldSendIt) {
    startRoom(2);
    auto& one = console(1).state;
    auto& two = console(2).state;

    // A call for keyboard 2: both see the port ring, only keyboard 2 gets the call display.
    sim.write("scenario incoming-number@2 3 8012");
    ASSERT_TRUE(waitFor([&] { return one.portState[3] == 4 && two.portState[3] == 4; }));
    // The scenario has to be played to its end before the checks that keyboard 1 got no call
    // display can mean anything.
    ASSERT_TRUE(waitFor([&] { return sim.logged("ok"); }));
    EXPECT_EQ(two.callDisplayKeyboard, 2);
    EXPECT_FALSE(two.portRingingCaller[3].isEmpty());
    EXPECT_NE(one.callDisplayKeyboard, 2);
    EXPECT_TRUE(one.portRingingCaller[3].isEmpty());

    // A key from either console changes the port for the whole room; the log names the keyboard.
    console(1).link.send(switchlink::keyPressFrame(1, 123));
    ASSERT_TRUE(waitFor([&] { return one.portState[123] == 5 && two.portState[123] == 5; }));
    EXPECT_TRUE(sim.logged("rx@1 F1 01 01 02 03 07 FF"));

    // A function key lights a lamp on its own keyboard only.
    console(2).link.send(switchlink::functionKeyFrame(2, 0));
    ASSERT_TRUE(waitFor([&] { return two.functionKeyLamps == 1; }));
    EXPECT_EQ(one.functionKeyLamps, 0);

    // A read is answered to the console that asked.
    console(1).link.send(switchlink::readRequestFrame());
    one.readProgress = 0;
    ASSERT_TRUE(waitFor([&] { return one.readDoneMark == switchlink::kReadDoneMark; }));
    EXPECT_EQ(one.numberBase, 8000);
    // A read fills in the board types, so a 0 left in this slot shows that the answer did not come
    // here.
    EXPECT_EQ(two.slotType[46], 0) << "keyboard 2 did not ask";

    sim.write("status@3");
    EXPECT_TRUE(sim.waitLogged("error: no keyboard 1..2 in this room: status@3"));
}

TEST_F(SwitchSimRoom, LinkDirNamesEveryKeyboardAndIsTidiedAtExit) {
    QTemporaryDir links;
    startRoom(3, {QStringLiteral("--link-dir"), links.path()});
    // Keyboard 3 is included although no console opened it, since the simulator makes the links
    // itself.
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const QFileInfo link(QDir(links.path()).filePath(QStringLiteral("keyboard%1").arg(k)));
        EXPECT_TRUE(link.isSymLink());
        EXPECT_EQ(link.symLinkTarget(), sim.consoleSideOf(k));
    }
    // Ended by command and not left to TearDown, which runs after the temporary directory is gone,
    // so that the tidying can still be seen.
    sim.write("quit");
    ASSERT_TRUE(waitFor([&] { return !QFileInfo::exists(links.filePath("keyboard1")); }));
    EXPECT_TRUE(QDir(links.path()).isEmpty());
}

TEST(SwitchSimRoomOptions, ImpossibleRoomsAreRefused) {
    // In order: too many consoles, none at all, a keyboard beyond the room of two, a single link
    // name for two terminals, and a scenario addressed to a missing keyboard.
    const QStringList cases[] = {
        {QStringLiteral("--consoles"), QStringLiteral("9")},
        {QStringLiteral("--consoles"), QStringLiteral("0")},
        {QStringLiteral("--consoles"), QStringLiteral("2"), QStringLiteral("--keyboard"),
         QStringLiteral("3")},
        {QStringLiteral("--consoles"), QStringLiteral("2"), QStringLiteral("--link"),
         QStringLiteral("/tmp/x")},
        {QStringLiteral("--consoles"), QStringLiteral("2"), QStringLiteral("--scenario"),
         QStringLiteral("missed-call@3")},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        QProcess sim;
        sim.start(QStringLiteral(SWITCH_SIM_PATH), args);
        // A simulator that accepted the options would go on serving and run into this time limit,
        // so finishing at all is part of the check.
        ASSERT_TRUE(sim.waitForFinished(10000));
        EXPECT_EQ(sim.exitCode(), 2);
    }
}

}  // namespace

#endif
