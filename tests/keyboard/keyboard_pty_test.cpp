// Key presses leave the keyboard screen as bytes on a real serial device, and state frames coming
// back colour the key.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "keyboard/keyboard_screen.h"
#include "keyboard/keyboard_screens.h"
#include "pty_console.h"

namespace keyboard {
namespace {

using keyboard_testing::PtyConsole;
using keyboard_testing::readFromConsole;
using testing_support::hexBytes;
using testing_support::hexText;

struct PtyCase {
    const char* name;
    int page;
    int lamps;
    const char* control;
    const char* sent;
};

void PrintTo(const PtyCase& c, std::ostream* os) { *os << c.name; }

const PtyCase kPtyCases[] = {
    {"Key0Page1", 0, 0, "Command1_0", "F1 01 00 00 00 0D FF"},
    {"Key79Page6", 5, 0, "Command1_79", "F1 81 04 07 09 79 FF"},
    {"DispatchTwo", 0, 0, "gnj_7", "F1 81 04 06 07 7C FF"},
    {"TestExtensionsUnlit", 0, 32, "gnj_5", "F1 81 04 06 05 7E FF"},
    {"ReadRequest", 2, 0, "Command4", "FC 5A A5 55 AA FF"},
};

class PtyKeyboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pty.isValid());
        ASSERT_TRUE(console.opened);
        kb = keyboard_testing::showStillKeyboard(console);
        ASSERT_NE(kb, nullptr);
    }
    void click(const QString& name) {
        auto* button = kb->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    testing_support::PtyPair pty;
    PtyConsole console{pty.slavePath()};
    KeyboardScreen* kb = nullptr;
};

class KeyboardOverPty : public PtyKeyboardTest, public ::testing::WithParamInterface<PtyCase> {};

TEST_P(KeyboardOverPty, ClickReachesTheLineAsOneFrame) {
    const PtyCase& c = GetParam();
    console.state.functionKeyLamps = c.lamps;
    click(shell::arrayName(QStringLiteral("Command6"), c.page));
    click(QString::fromLatin1(c.control));

    const QByteArray expected = hexBytes(c.sent);
    EXPECT_EQ(hexText(readFromConsole(pty, expected.size())), hexText(expected));
}

INSTANTIATE_TEST_SUITE_P(ByteExamples, KeyboardOverPty, ::testing::ValuesIn(kPtyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PtyKeyboardTest, StateFrameFromTheLineColoursTheKeyOnTheNextDisplayTick) {
    click(QStringLiteral("Command6_1"));
    ASSERT_TRUE(pty.send(hexBytes("F9 00 08 03 25 FF")));  // port 83, state 37

    ASSERT_TRUE(console.pumpUntil([&] { return console.state.portState[83] == 37; }));
    kb->displayTick();

    auto* key = kb->findChild<QPushButton*>(QStringLiteral("Command1_3"));
    EXPECT_EQ(shell::backColour(key), QColor(0xFFFF00));
    EXPECT_TRUE(key->text().endsWith(QStringLiteral("\n通话中")));
}

// Noise on the line (a loose connector, a line without its switch) must never deafen the console:
// the first frame after it colours its key with neither the link tick nor the display tick run,
// only the bytes' arrival.
TEST_F(PtyKeyboardTest, AfterTenSecondsOfNoiseTheNextFrameColoursItsKeyOnArrival) {
    QByteArray noise;
    std::uint32_t x = 20261216;
    for (int i = 0; i < 2400; ++i) {  // ten seconds of line at 2400 baud
        x = x * 1664525u + 1013904223u;
        noise.append(char(x >> 24));
    }
    for (int at = 0; at < noise.size(); at += 64) {
        ASSERT_TRUE(pty.send(noise.mid(at, 64)));
        QCoreApplication::processEvents();
    }
    // Whatever frame the noise left unfinished ends at the switch's next end byte.
    ASSERT_TRUE(pty.send(hexBytes("FF F9 00 00 03 25 FF")));  // port 3, state 37

    auto* key = kb->findChild<QPushButton*>(QStringLiteral("Command1_3"));
    QElapsedTimer waited;
    waited.start();
    while (shell::backColour(key) != QColor(0xFFFF00) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    EXPECT_EQ(console.state.portState[3], 37);
    EXPECT_EQ(shell::backColour(key), QColor(0xFFFF00));
    EXPECT_TRUE(console.link.ring().isEmpty());
    EXPECT_EQ(console.port.bytesAvailable(), 0);
}

}  // namespace
}  // namespace keyboard
