// The grid screens against the switch simulator over a pseudo-terminal: extension test results and
// a category round trip.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "link/frames.h"
#include "ports/extension_test.h"
#include "ports/ports_screens.h"
#include "support/serial_console.h"
#include "support/switch_sim_process.h"

namespace {

class PortsWithSimulator : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(sim.start({QStringLiteral("--fast"), QStringLiteral("--heartbeat-ms"),
                               QStringLiteral("0"), QStringLiteral("--odd-categories")}))
            << sim.failure();
        ASSERT_EQ(console.port.open(sim.consoleSide(), {}), platform::OpenResult::Opened);
        console.names.open();
        ports::registerScreens(console.screens, console.context);
    }
    void TearDown() override {
        console.port.close();
        sim.stop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs the event loop, cutting frames as the main window's timer does, until done() holds.
    bool runUntil(const std::function<bool()>& done, int deadlineMs = 15000) {
        return sim.waitUntil(done, deadlineMs);
    }
    bool logged(const QByteArray& line) const { return sim.logged(line); }
    bool command(const QByteArray& line) { return sim.command(line); }
    void readSwitch() {
        console.state.readProgress = 0;
        console.link.send(switchlink::readRequestFrame());
        ASSERT_TRUE(
            runUntil([&] { return console.state.readDoneMark == switchlink::kReadDoneMark; }));
    }
    template <class W>
    W* child(QWidget* screen, const QString& name) {
        W* w = screen->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QLabel* cell(QWidget* screen, int i) {
        return child<QLabel>(screen, shell::arrayName(QStringLiteral("Label1"), i));
    }

    testing_support::SerialConsole console;
    // Cuts every whole frame on each turn, as the main window's timer does.
    testing_support::SwitchSimProcess sim{[this] {
        while (console.link.tick()) {
        }
    }};
};

TEST_F(PortsWithSimulator, ExtensionTestShowsTheResultsTheSwitchReports) {
    readSwitch();
    auto* screen = qobject_cast<ports::ExtensionTest*>(
        console.screens.showScreen(shell::Screen::ExtensionTest));
    ASSERT_NE(screen, nullptr);
    screen->findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
    EXPECT_EQ(cell(screen, 0)->text(), QStringLiteral("8000"));

    QTest::mouseClick(child<QPushButton>(screen, QStringLiteral("Command1")), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] {
        for (int p = 0; p < 224; ++p)
            if (console.state.portTestResult[p] == 0) return false;
        return true;
    }));
    EXPECT_TRUE(logged("rx F2 01 00 00 00 0C FF"));
    screen->resultTick();
    // The simulator reports a fault on every port p with p mod 13 = 5.
    for (int i = 0; i < 224; ++i) {
        const QColor expected = i % 13 == 5 ? QColor(0xFF, 0, 0) : QColor(0, 0xC0, 0);
        ASSERT_EQ(shell::foreColour(cell(screen, i)), expected) << i;
    }

    ASSERT_TRUE(command("test 7 144"));
    ASSERT_TRUE(runUntil([&] { return console.state.portTestResult[7] == 144; }));
    screen->resultTick();
    EXPECT_EQ(shell::foreColour(cell(screen, 7)), QColor(0, 0, 0xFF));

    ASSERT_TRUE(command("reset"));
    ASSERT_TRUE(runUntil([&] { return console.state.portTestResult[7] == 0; }));
    screen->resultTick();
    for (int i = 0; i < 224; ++i)
        ASSERT_EQ(shell::foreColour(cell(screen, i)), QColor(0, 0, 0)) << i;
}

TEST_F(PortsWithSimulator, CategorySentFromTheEditorComesBackOnTheNextRead) {
    readSwitch();
    ASSERT_EQ(console.state.portCategory[7], 0xC9);  // class 9, group 12: beyond the lists
    QWidget* editor = console.screens.showScreen(shell::Screen::CategoryEditor);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(cell(editor, 7)->text(), QStringLiteral("9/12"));

    QTest::mouseClick(cell(editor, 7), Qt::LeftButton);
    EXPECT_EQ(child<QComboBox>(editor, QStringLiteral("Combo1"))->currentIndex(), 0);
    child<QComboBox>(editor, QStringLiteral("Combo1"))->setCurrentIndex(3);
    child<QComboBox>(editor, QStringLiteral("Combo5"))->setCurrentIndex(2);
    QTest::mouseClick(child<QPushButton>(editor, QStringLiteral("Command2")), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return logged("rx F3 01 00 00 07 23 E1 FF"); }));

    console.state.readDoneMark.clear();
    readSwitch();
    EXPECT_EQ(console.state.portCategory[7], 0x23);
    console.screens.unloadScreens({shell::Screen::CategoryEditor});
    editor = console.screens.showScreen(shell::Screen::CategoryEditor);
    EXPECT_EQ(cell(editor, 7)->text(), QStringLiteral("3/2"));
}

}  // namespace
