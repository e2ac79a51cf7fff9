// The serial port column of fomf3 on real pseudo-terminals opened through the real serial port
// layer.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSerialPort>
#include <QSettings>
#include <QTest>

#include "link/frames.h"
#include "management/management_screens.h"
#include "support/pty_pair.h"
#include "support/serial_console.h"

namespace management {
namespace {

using testing_support::PtyPair;

// The pseudo-terminals come before the console's port and go after it.
struct TwoPtys {
    PtyPair freePty;
    PtyPair heldPty;
};

// ConsoleFixture's pieces around a real QSerialPort instead of the fake.
class PortChoiceOnPty : public ::testing::Test,
                        protected TwoPtys,
                        protected testing_support::SerialConsole {
  protected:
    // Ports 1 to 3 become a free terminal, one that a test can hold open, and a path under the
    // temporary directory that no test creates. A failed ASSERT here makes gtest skip the test
    // body, so the helpers can use screen without a null check.
    void SetUp() override {
        ASSERT_TRUE(freePty.isValid() && heldPty.isValid());
        QSettings ini(install.path(), QSettings::IniFormat);
        ini.setValue("serial/port1", freePty.slavePath());
        ini.setValue("serial/port2", heldPty.slavePath());
        ini.setValue("serial/port3", dir.filePath("no-such-tty"));
        // Writes the paths to the file now instead of leaving it to the destructor of ini, before
        // the screen is created.
        ini.sync();
        registerScreens(screens, context);
        screen = screens.showScreen(shell::Screen::Overview);
        ASSERT_NE(screen, nullptr);
    }

    // The button array counts from 0, so port 1 is element 0. The label is read straight after the
    // click, so the outcome must be shown before the click handler returns.
    QString choose(int portNo) {
        QTest::mouseClick(screen->findChild<QPushButton*>(shell::arrayName("Command1", portNo - 1)),
                          Qt::LeftButton);
        return screen->findChild<QLabel*>("Label1")->text();
    }
    // Records are 10 bytes wide and n counts from 1, so record 2 is bytes 10 to 19. An unreadable
    // file gives an empty array, which matches no expected record.
    QByteArray settingsRecord(int n) const {
        QFile file(settings.path());
        return file.open(QIODevice::ReadOnly) ? file.readAll().mid((n - 1) * 10, 10) : QByteArray();
    }
    // What reaches the switch's end of the line, letting the port's writer run in between.
    QByteArray receivedBy(PtyPair& pty, int expected) {
        QByteArray all;
        // QSerialPort buffers writes and sends them from the event loop, so without processEvents
        // nothing would arrive. The round limit turns missing bytes into a failed comparison
        // instead of a hang.
        for (int round = 0; round < 100 && all.size() < expected; ++round) {
            QCoreApplication::processEvents();
            all += pty.receive(20);
        }
        return all;
    }

    QWidget* screen = nullptr;
};

TEST_F(PortChoiceOnPty, FreePortReopensWithTwoStopBitsAndCarriesFrames) {
    EXPECT_EQ(choose(1), QStringLiteral("使用串口1"));
    ASSERT_TRUE(port.isOpen());
    termios line{};
    // The master end reports the settings made through the slave end, so this reads what the port
    // really applied.
    ASSERT_EQ(::tcgetattr(freePty.masterFd(), &line), 0);
    EXPECT_TRUE(line.c_cflag & CSTOPB) << "two stop bits";
    EXPECT_EQ(::cfgetospeed(&line), static_cast<speed_t>(B2400));
    EXPECT_EQ(settingsRecord(2), QByteArray(" 1        "));

    const QByteArray frame = switchlink::keyPressFrame(1, 123);
    link.send(frame);
    EXPECT_EQ(receivedBy(freePty, static_cast<int>(frame.size())), frame);
}

TEST_F(PortChoiceOnPty, ChoosingTheOpenPortAgainReopensIt) {
    ASSERT_EQ(choose(1), QStringLiteral("使用串口1"));
    // QSerialPort refuses open() while it is already open, so this label can appear only if the
    // port was closed first.
    EXPECT_EQ(choose(1), QStringLiteral("使用串口1"));
    EXPECT_TRUE(port.isOpen());
}

TEST_F(PortChoiceOnPty, HeldAndMissingPortsAreNamedAndTheChoiceIsStoredAnyway) {
    // The holder stays open through the whole loop, which is what makes port 2 busy.
    QSerialPort holder(heldPty.slavePath());
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite)) << holder.errorString().toStdString();
    // A working link comes first, so the closed port checked below shows that a failed choice also
    // drops the old link.
    ASSERT_EQ(choose(1), QStringLiteral("使用串口1"));

    const struct {
        int portNo;
        const char* label;
    } rows[] = {{2, "串口2忙"}, {3, "串口3无效"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.portNo);
        EXPECT_EQ(choose(row.portNo), QString::fromUtf8(row.label));
        EXPECT_FALSE(port.isOpen()) << "the link stays down";
        EXPECT_EQ(state.commPortNo, row.portNo);
        EXPECT_EQ(settingsRecord(2), QByteArray(" ") + QByteArray::number(row.portNo) + "        ");
        EXPECT_EQ(settings.load().commPortNo, row.portNo);
    }
}

}  // namespace
}  // namespace management
