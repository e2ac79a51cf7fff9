// fomf4 driven through its widgets: test frames, result colours from the switch's frames, paging,
// the way out.
#include <QKeyEvent>
#include <QTimer>

#include "ports/extension_test.h"
#include "ports_screen_fixture.h"

namespace ports_testing {
namespace {

const QColor kBlack(0x00, 0x00, 0x00);
const QColor kGreen(0x00, 0xC0, 0x00);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kBlue(0x00, 0x00, 0xFF);

class ExtensionTestScreen : public PortsScreenTest {
  protected:
    ports::ExtensionTest* openTest() {
        return qobject_cast<ports::ExtensionTest*>(open(shell::Screen::ExtensionTest));
    }
    // A result frame from the switch, through the line and the frame cutter. Bytes from 0xF0 up
    // cannot travel inside a frame, so such results are put into the table as a frame would.
    void reportResult(int port, int result) {
        if (result >= 0xF0) {
            state().portTestResult[port] = result;
            return;
        }
        // The port travels as three decimal digits, one to a byte: 225 becomes 02 02 05. The
        // helper has to stay void, since ASSERT_TRUE returns from the function it stands in; a
        // failure ends the helper, not the calling test.
        QByteArray frame = hexBytes("F5 00 00 00 00 FF");
        frame[1] = static_cast<char>(port / 100);
        frame[2] = static_cast<char>(port / 10 % 10);
        frame[3] = static_cast<char>(port % 10);
        frame[4] = static_cast<char>(result);
        ASSERT_TRUE(console.receiveFrame(frame));
    }
    QColor textColour(int cell) const { return shell::foreColour(this->cell(cell)); }
};

// The three boards fill cells 0 to 23, so cell 24 is the first without a number. No cell is
// highlighted on this screen, which is why the whole page is checked for the same background.
TEST_F(ExtensionTestScreen, LoadShowsPortNumbersInBlackAndSendsNothing) {
    setSlot(0, 17);
    setSlot(1, 19);
    setSlot(2, 51);
    numberPorts(8000);
    auto* screen = openTest();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->objectName(), QStringLiteral("fomf4"));
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("测试分机"));
    EXPECT_EQ(label("Label4")->text(), QStringLiteral("测试分机(1-224门)"));
    EXPECT_EQ(button("Command1")->text(), QStringLiteral("开始测试"));
    EXPECT_EQ(button("Command2")->text(), QStringLiteral("退出"));
    EXPECT_EQ(button("Command3")->text(), QStringLiteral("下一页"));
    EXPECT_EQ(cell(0)->text(), QStringLiteral("8000"));
    EXPECT_EQ(cell(8)->text(), QStringLiteral("T-01"));
    EXPECT_EQ(cell(16)->text(), QStringLiteral("EM-01"));
    EXPECT_EQ(cell(24)->text(), QString());
    for (int i = 0; i < 224; ++i) {
        ASSERT_EQ(textColour(i), kBlack) << i;
        ASSERT_EQ(shell::backColour(cell(i)), QColor(0xE0, 0xE0, 0xE0)) << i;
    }
    EXPECT_EQ(screen->findChild<QTimer*>(QStringLiteral("Timer1"))->interval(), 500);
    EXPECT_TRUE(sentFrames().isEmpty());
}

struct TestFrameCase {
    const char* name;
    int page;
    const char* action;  // a button name, or "cell"
    int cell;
    const char* frame;
};

// A clicked cell sends its port in digits: cell 117 of the second page is 224 + 117 = 341, so 03
// 04 01. Start sends 0 0 0 on the first page and 2 2 3 on the second, the same as cell 223 of the
// first; exit sends 5 0 0. For port 447 the check byte would be FD, which cannot travel inside a
// frame, so its top bit moves into the second byte: 01 becomes 81 and FD becomes 7D.
const TestFrameCase kTestFrameCases[] = {
    {"StartOnPage1", 0, "Command1", 0, "F2 01 00 00 00 0C FF"},
    {"StartOnPage2", 1, "Command1", 0, "F2 01 02 02 03 05 FF"},
    {"ExitWithoutTest", 0, "Command2", 0, "F2 01 05 00 00 07 FF"},
    {"LastCellOfPage2Escaped", 1, "cell", 223, "F2 81 04 04 07 7D FF"},
    {"FirstCellOfPage1LikeStart", 0, "cell", 0, "F2 01 00 00 00 0C FF"},
    {"LastCellOfPage1LikeStartOfPage2", 0, "cell", 223, "F2 01 02 02 03 05 FF"},
    {"MiddleCellOfPage2", 1, "cell", 117, "F2 01 03 04 01 04 FF"},
};

class TestFrames : public ExtensionTestScreen,
                   public ::testing::WithParamInterface<TestFrameCase> {};

TEST_P(TestFrames, SendsTheTestCommand) {
    const TestFrameCase& c = GetParam();
    auto* screen = openTest();
    if (c.page == 1) click("Command3");
    // Start sends different digits on the two pages, so a paging fault is reported here rather
    // than as a wrong frame.
    ASSERT_EQ(screen->testPage(), c.page);
    if (QString::fromLatin1(c.action) == QStringLiteral("cell"))
        clickCell(c.cell);
    else
        click(c.action);
    EXPECT_EQ(sentFrames(), QStringList{QString::fromLatin1(c.frame)});
}

INSTANTIATE_TEST_SUITE_P(Frames, TestFrames, ::testing::ValuesIn(kTestFrameCases),
                         [](const auto& info) { return std::string(info.param.name); });

// sendEvent hands the key to the screen object itself, whatever has the focus, and returns once it
// is handled, so the frame can be read at once.
TEST_F(ExtensionTestScreen, EnterStartsTheTest) {
    auto* screen = openTest();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(screen, &enter);
    EXPECT_EQ(sentFrames(), QStringList{QStringLiteral("F2 01 00 00 00 0C FF")});
}

// A tick follows the first report to make the cell green, and two ticks follow the second. The
// table must still hold the result afterwards: a tick reads it without clearing it.
TEST_F(ExtensionTestScreen, ResultColoursFollowTheSwitchWithinTwoTicks) {
    struct Case {
        int result;
        QColor expected;  // from a cell that was green before
    };
    // 129 and 143 are the ends of the red range. 1, 127, 145 and 255 carry no colour of their own
    // and leave the cell as it was, which shows only because it was green and not black.
    const Case cases[] = {{128, kGreen}, {144, kBlue},  {129, kRed},   {143, kRed},  {0, kBlack},
                          {1, kGreen},   {127, kGreen}, {145, kGreen}, {255, kGreen}};
    auto* screen = openTest();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        reportResult(5, 128);
        screen->resultTick();
        reportResult(5, c.result);
        screen->resultTick();
        screen->resultTick();
        EXPECT_EQ(textColour(5), c.expected);
        EXPECT_EQ(state().portTestResult[5], c.result);
    }
    EXPECT_EQ(textColour(4), kBlack);
}

TEST_F(ExtensionTestScreen, ColourChangesOnlyOnTheTick) {
    auto* screen = openTest();
    reportResult(3, 0x81);
    EXPECT_EQ(textColour(3), kBlack);
    screen->resultTick();
    EXPECT_EQ(textColour(3), kRed);
}

TEST_F(ExtensionTestScreen, ResetNoticeTurnsEveryCellBlack) {
    auto* screen = openTest();
    for (int p : {0, 57, 111, 223}) reportResult(p, 0x80);
    // Port 300 is cell 76 of the second page, which is not on display. Its result 0x90 would turn
    // blue there, so black after paging shows that the reset cleared the results of that page too.
    reportResult(300, 0x90);
    screen->resultTick();
    ASSERT_EQ(textColour(57), kGreen);
    ASSERT_TRUE(console.receiveFrame(hexBytes("F1 5A A5 55 AA FF")));
    screen->resultTick();
    for (int i = 0; i < 224; ++i) ASSERT_EQ(textColour(i), kBlack) << i;
    click("Command3");
    screen->resultTick();
    EXPECT_EQ(textColour(300 - 224), kBlack);
}

// Numbers are rewritten on the click, colours wait for the tick. Cell 0 stands for port 0 (0x80,
// green) and then port 224 (0x90, blue); cell 1 for port 1 (no result, black) and port 225 (0x85,
// red). The number 2224 is 2000 plus the port, although the slots between have no board.
TEST_F(ExtensionTestScreen, PagingShowsTheOtherNumbersAtOnceAndColoursOnTheTick) {
    setSlot(0, 17);
    setSlot(28, 17);
    numberPorts(2000);
    auto* screen = openTest();
    reportResult(0, 0x80);
    reportResult(224, 0x90);
    reportResult(225, 0x85);
    screen->resultTick();
    ASSERT_EQ(textColour(0), kGreen);

    click("Command3");
    EXPECT_EQ(label("Label4")->text(), QStringLiteral("测试分机(225-448门)"));
    EXPECT_EQ(button("Command3")->text(), QStringLiteral("上一页"));
    EXPECT_EQ(cell(0)->text(), QStringLiteral("2224"));
    EXPECT_EQ(cell(223)->text(), QString());
    EXPECT_EQ(textColour(0), kGreen);  // left from the other page until the tick
    screen->resultTick();
    EXPECT_EQ(textColour(0), kBlue);
    EXPECT_EQ(textColour(1), kRed);

    click("Command3");
    EXPECT_EQ(label("Label4")->text(), QStringLiteral("测试分机(1-224门)"));
    EXPECT_EQ(cell(0)->text(), QStringLiteral("2000"));
    screen->resultTick();
    EXPECT_EQ(textColour(0), kGreen);
    EXPECT_EQ(textColour(1), kBlack);
}

// The category editor is loaded first to show that leaving the test unloads it too. The event list
// is emptied after opening, so it holds just what the exit did, in order.
TEST_F(ExtensionTestScreen, ExitEndsTheTestAndShowsTheKeyboard) {
    console.screens.showScreen(shell::Screen::CategoryEditor);
    openTest();
    console.screens.events.clear();
    click("Command2");
    EXPECT_EQ(sentFrames(), QStringList{QStringLiteral("F2 01 05 00 00 07 FF")});
    EXPECT_EQ(console.screens.events, (QStringList{"unload:fomf4", "unload:fomf8", "show:kb1"}));
}

}  // namespace
}  // namespace ports_testing
