// The keyboard screen kb1 as a real widget: layout, the display tick on its controls, and what its
// clicks send.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "keyboard/keyboard_screen.h"
#include "keyboard/keyboard_screens.h"
#include "support/console_fixture.h"

namespace keyboard {
namespace {

using shell::Screen;
using testing_support::hexBytes;
using testing_support::hexText;

// Loads the keyboard screen on a console fixture, clicks its buttons by object name and checks
// captions, colours, geometry and what the fixture's port, sound and screen host recorded. Tests
// write into the shared state in f and then call displayTick() to carry it to the widgets; the
// screen's own timer is stopped, so a tick comes only where a test asks for it. State that the
// load itself should show has to be set before loadKeyboard(). Table-driven cases cover the layout
// at two screen sizes and the bytes or screen change behind a click.
class KeyboardScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Six pages of 80 keys make 480 ports. The number is 8000 plus the port index, so a
        // caption gives away the port behind a key: key 5 of page four is port 3 * 80 + 5 = 245
        // and reads 8245.
        for (int port = 0; port < 480; ++port) {
            f.state.portNumberText[port] = QString::number(8000 + port);
        }
        // Port 3 is the one port named here, so key 3 of page one shows a name above its number,
        // while a caption such as "\n8000" starts with an empty name line.
        f.names.writeName(3, QStringLiteral("调度室"));
        registerScreens(f.screens, f.context);
    }

    // Returns null if the host gives no keyboard screen, otherwise a screen whose Timer1 is
    // stopped. A running timer could fire while a test processes events and change a colour or a
    // name count that is about to be checked.
    KeyboardScreen* loadKeyboard() {
        auto* kb = qobject_cast<KeyboardScreen*>(f.screens.showScreen(Screen::Keyboard));
        // The tests run the display tick themselves.
        if (kb) kb->findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
        return kb;
    }
    // findChild() looks through descendants only, so the screen itself, such as kb1, is matched by
    // its own name first. A missing control, or one of another type, records a failure and yields
    // null without ending the test.
    template <typename T = QWidget>
    T* control(QWidget* screen, const QString& name) {
        T* w =
            screen->objectName() == name ? qobject_cast<T*>(screen) : screen->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    void click(QWidget* screen, const QString& name) {
        if (auto* b = control<QAbstractButton>(screen, name)) QTest::mouseClick(b, Qt::LeftButton);
    }
    QColor back(QWidget* screen, const QString& name) {
        QWidget* w = control(screen, name);
        return w ? shell::backColour(w) : QColor();
    }
    // Tries buttons before labels, as both carry captions. A missing name records a failure and
    // gives an empty string, so the caller's comparison can still run.
    QString text(QWidget* screen, const QString& name) {
        if (auto* b = screen->findChild<QAbstractButton*>(name)) return b->text();
        if (auto* l = screen->findChild<QLabel*>(name)) return l->text();
        ADD_FAILURE() << "no control " << name.toStdString();
        return {};
    }
    static QString key(int k) { return shell::arrayName(QStringLiteral("Command1"), k); }
    static QString gnj(int i) { return shell::arrayName(QStringLiteral("gnj"), i); }

    // gtest builds a new fixture object for each test, so state, recorded writes and screen events
    // do not carry over from one test to the next.
    testing_support::ConsoleFixture f;
};

// ---- layout ---------------------------------------------------------------------------------

struct Place {
    const char* name;
    // Compared with QWidget::geometry(), which counts from the parent's corner: a control inside a
    // frame is given relative to that frame, not to the screen.
    QRect pixels;
};

struct LayoutCase {
    const char* name;
    int screenWidth;
    int screenHeight;
    std::vector<Place> keyboard;
    std::vector<Place> missedCalls;
    // Font sizes follow the screen height, not the width: from 768 to 1024 lines the factor is
    // 4/3, which takes 10.5 to 14.0 points and 21.75 to 29.0.
    double keyPoints;
    double titlePoints;
};

// The pixels of one row can't be had by scaling the other, because each is rounded separately.
// Label8 and gnj_6 are both 93 wide at 1024x768, yet 116 and 117 at 1280x1024. Rectangles stretch
// by 1.25 across and 4/3 down, so a 92 by 32 button becomes 115 by 43.
const LayoutCase kLayoutCases[] = {
    {"At1024x768",
     1024,
     768,
     {{"kb1", {0, 0, 1024, 700}},          {"Picture1", {306, 0, 65, 37}},
      {"Label7", {359, 5, 369, 44}},       {"Frame1", {33, 32, 794, 519}},
      {"Command1_0", {41, 56, 93, 41}},    {"Command1_24", {41, 203, 93, 41}},
      {"Command1_30", {629, 202, 93, 41}}, {"Command1_64", {41, 447, 93, 41}},
      {"Command1_79", {727, 496, 93, 41}}, {"Frame4", {32, 554, 794, 60}},
      {"Command6_0", {9, 16, 92, 32}},     {"Command6_5", {576, 17, 92, 32}},
      {"PAGEC", {690, 24, 92, 20}},        {"gnj_0", {40, 634, 92, 32}},
      {"gnj_5", {495, 634, 92, 32}},       {"gnj_4", {609, 634, 92, 32}},
      {"gnj_7", {723, 634, 92, 32}},       {"Frame7", {841, 32, 151, 201}},
      {"Label9_0", {8, 32, 133, 20}},      {"Label9_5", {9, 160, 133, 20}},
      {"Label6", {80, 88, 67, 17}},        {"Frame5", {840, 376, 151, 238}},
      {"gnj_6", {32, 68, 93, 32}},         {"Label8", {32, 200, 93, 20}},
      {"Command2", {32, 17, 93, 32}}},
     {{"fomf5", {0, 0, 298, 577}},
      {"zhujiao_0", {9, 0, 280, 23}},
      {"zhujiao_23", {9, 504, 280, 23}},
      {"Command1", {112, 544, 89, 23}}},
     10.5,
     21.75},
    {"At1280x1024",
     1280,
     1024,
     {{"kb1", {0, 0, 1280, 933}},           {"Picture1", {383, 0, 81, 49}},
      {"Label7", {449, 7, 461, 59}},        {"Frame1", {41, 43, 992, 692}},
      {"Command1_0", {51, 75, 117, 55}},    {"Command1_24", {51, 271, 117, 55}},
      {"Command1_30", {786, 269, 117, 55}}, {"Command1_64", {51, 596, 117, 55}},
      {"Command1_79", {908, 661, 117, 55}}, {"Frame4", {40, 739, 992, 80}},
      {"Command6_0", {12, 21, 115, 43}},    {"Command6_5", {720, 23, 115, 43}},
      {"PAGEC", {863, 32, 115, 27}},        {"gnj_0", {50, 845, 115, 43}},
      {"gnj_5", {619, 845, 115, 43}},       {"gnj_4", {761, 845, 115, 43}},
      {"gnj_7", {904, 845, 115, 43}},       {"Frame7", {1051, 43, 189, 268}},
      {"Label9_0", {10, 43, 166, 27}},      {"Label9_5", {11, 213, 166, 27}},
      {"Label6", {100, 117, 84, 23}},       {"Frame5", {1050, 501, 189, 318}},
      {"gnj_6", {40, 91, 117, 43}},         {"Label8", {40, 267, 116, 27}},
      {"Command2", {40, 22, 117, 43}}},
     {{"fomf5", {0, 0, 373, 769}},
      {"zhujiao_0", {11, 0, 351, 30}},
      {"zhujiao_23", {11, 672, 351, 30}},
      {"Command1", {140, 725, 111, 30}}},
     14.0,
     29.0},
};

// gtest finds this through argument-dependent lookup, so it must stay in the namespace of
// LayoutCase; without it a failure would print the parameter as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class KeyboardLayout : public KeyboardScreenTest,
                       public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(KeyboardLayout, PlacesControlsAtTheirScaledDesignPlaces) {
    const LayoutCase& c = GetParam();
    const shell::Scale scale = shell::scaleForScreen(c.screenWidth, c.screenHeight);
    // Both factors are stored before either screen is loaded, so the two layouts are built with
    // the scale of this row.
    f.state.scaleX = scale.x;
    f.state.scaleY = scale.y;

    QWidget* kb = loadKeyboard();
    QWidget* list = f.screens.showScreen(Screen::MissedCalls);
    ASSERT_TRUE(kb && list);
    // A failed ASSERT inside the lambda returns from the lambda alone, so the remaining places are
    // still checked; the trace tells which control was at fault.
    auto check = [](QWidget* screen, const Place& p) {
        SCOPED_TRACE(p.name);
        QWidget* w = screen->objectName() == QLatin1String(p.name)
                         ? screen
                         : screen->findChild<QWidget*>(QString::fromLatin1(p.name));
        ASSERT_NE(w, nullptr);
        // A screen's own position is the host's choice; its size is its own.
        if (w == screen) {
            EXPECT_EQ(w->size(), p.pixels.size());
        } else {
            EXPECT_EQ(w->geometry(), p.pixels);
        }
    };
    for (const Place& p : c.keyboard) check(kb, p);
    for (const Place& p : c.missedCalls) check(list, p);

    EXPECT_NEAR(control(kb, key(0))->font().pointSizeF(), c.keyPoints, 0.01);
    const QFont title = control(kb, QStringLiteral("Label7"))->font();
    EXPECT_NEAR(title.pointSizeF(), c.titlePoints, 0.01);
    EXPECT_TRUE(title.bold());
    // QFont::family() gives the family that was asked for, not the one the system matched, so this
    // holds on a machine without the font.
    EXPECT_EQ(title.family(), shell::kFangSong);
}

// The generator turns the name field into part of the test name, so names must be unique within
// the table and made of letters and digits without spaces.
INSTANTIATE_TEST_SUITE_P(Screens, KeyboardLayout, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyboardScreenTest, EveryControlIsNamedAndCaptionedForAccessibility) {
    QWidget* kb = loadKeyboard();
    for (int k = 0; k < kKeysPerPage; ++k)
        ASSERT_NE(kb->findChild<QPushButton*>(key(k)), nullptr) << k;
    for (int i = 0; i < kFunctionKeyCount; ++i) {
        auto* b = control<QPushButton>(kb, gnj(i));
        ASSERT_NE(b, nullptr);
        // The caption table is indexed like the gnj array, so moving an entry in one without the
        // other fails here.
        EXPECT_EQ(b->text(), kFunctionKeyTexts[i]);
        EXPECT_EQ(b->accessibleName(), b->text());
    }
    const struct {
        const char* name;
        const char* text;
    } fixed[] = {
        {"Command3", "未接记录"}, {"Command4", "读取数据"},           {"Command2", "系统退出"},
        {"Command6_0", "第一页"}, {"Command6_5", "第六页"},           {"Label1", "空  闲"},
        {"Label3", "通调度"},     {"Label7", "RZM770多媒体调度平台"},
    };
    for (const auto& c : fixed) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text(kb, QString::fromLatin1(c.name)), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(back(kb, QStringLiteral("kb1")), QColor(0x0F5A9F));
    EXPECT_EQ(back(kb, QStringLiteral("Label3")), QColor(0x00FFFF));
    EXPECT_EQ(back(kb, QStringLiteral("Label6")), QColor(0xFF0000));
    EXPECT_EQ(kb->windowTitle(), QStringLiteral("键盘"));
}

// Before the switch is read a key has neither name nor number: it is still read as a key.
TEST_F(KeyboardScreenTest, AKeyWithoutCaptionIsNamedByItsPlace) {
    // With the number cleared before the load and no name on port 6, both caption lines are empty.
    // The text is then just the line break, which is why it is trimmed before the comparison.
    f.state.portNumberText[6] = QString();
    QWidget* kb = loadKeyboard();
    auto* k6 = control<QPushButton>(kb, key(6));
    ASSERT_EQ(k6->text().trimmed(), QString()) << "port 6 has no name in the fixture";
    // The spoken place counts from one: key index 6 is read as key 7.
    EXPECT_EQ(k6->accessibleName(), QStringLiteral("端口键7（未读取数据）"));
    auto* k7 = control<QPushButton>(kb, key(7));
    EXPECT_EQ(k7->accessibleName(), k7->text()) << "a key with a caption is read by it";
}

TEST_F(KeyboardScreenTest, DrawsScreenAndKeyColoursAsSet) {
    f.state.portState[3] = 37;
    auto* kb = loadKeyboard();
    kb->displayTick();
    // Reads painted pixels, whereas the other tests ask shell::backColour(). That catches a colour
    // which is stored on the widget but never drawn.
    const QImage image = kb->grab().toImage();
    EXPECT_EQ(QColor(image.pixel(5, 600)), QColor(0x0F5A9F));  // bare screen left of the frames
    QWidget* k3 = control(kb, key(3));
    // The key is grabbed alone, so (5, 5) is counted from the key's own corner and not from the
    // screen's.
    const QImage keyImage = k3->grab().toImage();
    EXPECT_EQ(QColor(keyImage.pixel(5, 5)), QColor(0xFFFF00));
}

// ---- load and pages -------------------------------------------------------------------------

TEST_F(KeyboardScreenTest, LoadShowsPageOneWithTwoLineCaptions) {
    // Set before the load, because this test runs no tick: the caption and the red of Command5
    // must come from loading alone.
    f.state.ringSwitchText = switchlink::kRingOffText;
    QWidget* kb = loadKeyboard();

    EXPECT_EQ(text(kb, QStringLiteral("PAGEC")), QStringLiteral("第 1 页"));
    EXPECT_EQ(back(kb, QStringLiteral("Command6_0")), QColor(0x00FF00));
    for (int i = 1; i < kPageCount; ++i) {
        EXPECT_EQ(back(kb, shell::arrayName(QStringLiteral("Command6"), i)), QColor(0xC0C0C0)) << i;
    }
    auto* k3 = control<QPushButton>(kb, key(3));
    // The stored caption separates name and number with a carriage return, while the button text
    // needs a newline to break the line. Code that compares captions must know which of the two it
    // holds.
    EXPECT_EQ(k3->property(KeyboardScreen::kCaptionProperty).toString(),
              QStringLiteral("调度室\r8003"));
    EXPECT_EQ(k3->text(), QStringLiteral("调度室\n8003"));
    EXPECT_EQ(k3->accessibleName(), k3->text());
    EXPECT_EQ(text(kb, key(0)), QStringLiteral("\n8000"));
    EXPECT_EQ(back(kb, key(0)), QColor(0x9FADBD));
    EXPECT_EQ(text(kb, QStringLiteral("Command5")), switchlink::kRingOffText);
    EXPECT_EQ(back(kb, QStringLiteral("Command5")), QColor(0xFF0000));
}

TEST_F(KeyboardScreenTest, PageButtonSelectsEightyOtherPorts) {
    // Port 245 is key 5 of page four, since page index 3 starts at port 240. Its state is set
    // before the page changes, so the grey seen before the tick shows that a page click renews
    // captions but not colours.
    f.state.portState[245] = 5;
    QWidget* kb = loadKeyboard();
    click(kb, QStringLiteral("Command6_3"));

    EXPECT_EQ(text(kb, QStringLiteral("PAGEC")), QStringLiteral("第 4 页"));
    EXPECT_EQ(text(kb, key(0)), QStringLiteral("\n8240"));
    EXPECT_EQ(text(kb, key(79)), QStringLiteral("\n8319"));
    EXPECT_EQ(back(kb, QStringLiteral("Command6_0")), QColor(0xC0C0C0));
    EXPECT_EQ(back(kb, QStringLiteral("Command6_3")), QColor(0x00FF00));

    // The colours and state words of the new page follow on the next tick.
    EXPECT_EQ(back(kb, key(5)), QColor(0x9FADBD));
    static_cast<KeyboardScreen*>(kb)->displayTick();
    EXPECT_EQ(back(kb, key(5)), QColor(0x80FF80));
    EXPECT_EQ(text(kb, key(5)), QStringLiteral("\n通话中"));
}

// ---- display tick on the widgets ------------------------------------------------------------

TEST_F(KeyboardScreenTest, DisplayTickColoursKeysAndWritesStateWords) {
    const struct {
        int state;
        QRgb colour;
        const char* second;
    } cases[] = {
        {2, 0xFFFFFF, "警 报"},   {5, 0x80FF80, "通话中"}, {18, 0x80FFFF, "警 报"},
        {37, 0xFFFF00, "通话中"}, {64, 0xFFFF00, "8003"},  {101, 0xFF8000, "通话中"},
        {144, 0xFF8000, "8003"},  {160, 0xFF0000, "8003"}, {167, 0xFF0000, "线路故障"},
        {0, 0x9FADBD, "8003"},
    };
    auto* kb = loadKeyboard();
    // The rows run in order on one key, so each "unchanged" row keeps the row before's colour.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // A state word replaces the number on the second line and leaves the name alone. After 37
        // has written its word, 64 brings 8003 back while the key stays yellow; 144 does the same
        // with the orange of 101. Reordering the rows would therefore change the expected colours.
        f.state.portState[3] = c.state;
        kb->displayTick();
        EXPECT_EQ(back(kb, key(3)), QColor(c.colour));
        EXPECT_EQ(text(kb, key(3)), QStringLiteral("调度室\n") + QString::fromUtf8(c.second));
    }
}

TEST_F(KeyboardScreenTest, DisplayTickLightsLampsAndMirrorsMainWindowValues) {
    auto* kb = loadKeyboard();
    // 129 is 128 + 1, so bits 0 and 7 are set and gnj_0 and gnj_7 light up: bit i belongs to
    // function key i.
    f.state.functionKeyLamps = 129;
    f.state.readProgressText = QStringLiteral(">>>>");
    // Only the second call line is filled, so the blue expected on Label9_0 shows that the red
    // stays with its own line.
    f.state.callLines[1] = {QStringLiteral(" 01/01 09:05   8003"), switchlink::kCallLineRed, 3};
    kb->displayTick();

    for (int i = 0; i < kFunctionKeyCount; ++i) {
        EXPECT_EQ(back(kb, gnj(i)), QColor(i == 0 || i == 7 ? 0x00FF00 : 0xC0C0C0)) << i;
    }
    EXPECT_EQ(text(kb, QStringLiteral("Label8")), QStringLiteral(">>>>"));
    auto* line = control<QLabel>(kb, QStringLiteral("Label9_1"));
    EXPECT_EQ(line->text(), QStringLiteral(" 01/01 09:05   8003"));
    EXPECT_EQ(shell::foreColour(line), QColor(0xFF0000));
    EXPECT_EQ(shell::foreColour(control(kb, QStringLiteral("Label9_0"))), QColor(0x0000FF));
}

TEST_F(KeyboardScreenTest, SteadyStateTickReadsNoNames) {
    f.state.portState[3] = 37;
    f.state.portState[50] = 167;
    auto* kb = loadKeyboard();
    kb->displayTick();
    // Counted after the first tick, which may read names while it writes the new state words. With
    // the states unchanged, ten more ticks must not read a single one.
    const int reads = f.names.readCount();
    for (int i = 0; i < 10; ++i) kb->displayTick();
    EXPECT_EQ(f.names.readCount(), reads);
}

TEST_F(KeyboardScreenTest, ReadCompletionRenumbersKeysOnce) {
    auto* kb = loadKeyboard();
    // Changed after the load, so the key still carries 8000 and can get 6000 only from the tick
    // that sees the read-done text.
    f.state.portNumberText[0] = QStringLiteral("6000");
    f.state.readProgressText = switchlink::kReadDoneText;
    kb->displayTick();
    EXPECT_EQ(text(kb, QStringLiteral("Label8")), switchlink::kReadDoneText);
    EXPECT_EQ(text(kb, key(0)), QStringLiteral("\n6000"));

    // The done text is still in the state at the second tick. An unchanged count shows that the
    // renumbering is tied to its first sighting and not repeated on every tick.
    const int reads = f.names.readCount();
    kb->displayTick();
    EXPECT_EQ(f.names.readCount(), reads);
}

// ---- clicks ---------------------------------------------------------------------------------

struct ClickCase {
    const char* name;
    int keyboardNo;
    int page;  // index of the page button clicked first
    int lamps;
    const char* control;
    const char* sent;   // hex; empty when nothing goes to the switch
    const char* shown;  // screen the host is asked to show, if any
};

// A key sends its port as three decimal digits after the keyboard number. The check byte brings
// the sum from F1 onwards to FF in the low eight bits: port 123 gives F1+01+01+02+03 = F8, so 07.
// For port 479 the check would be F9; it goes out as 79, with its top bit moved to the keyboard
// byte, 01 becoming 81. The gnj_5 rows depend on lamp bit 0 alone: 1 and 33 open fomf4, while 0
// and 32 send a frame.
const ClickCase kClickCases[] = {
    {"Key0Page1", 1, 0, 0, "Command1_0", "F1 01 00 00 00 0D FF", ""},
    {"Key43Page2", 1, 1, 0, "Command1_43", "F1 01 01 02 03 07 FF", ""},
    {"Key79Page6EscapesCheck", 1, 5, 0, "Command1_79", "F1 81 04 07 09 79 FF", ""},
    {"Key60Page6IsPort460", 1, 5, 0, "Command1_60", "F1 01 04 06 00 03 FF", ""},
    {"DispatchOne", 1, 0, 0, "gnj_0", "F1 01 04 06 00 03 FF", ""},
    {"GroupCall", 1, 0, 0, "gnj_3", "F1 01 04 06 03 00 FF", ""},
    {"DispatchTwo", 1, 0, 0, "gnj_7", "F1 81 04 06 07 7C FF", ""},
    {"TestExtensionsUnlit", 1, 0, 0, "gnj_5", "F1 81 04 06 05 7E FF", ""},
    {"TestExtensionsOtherLamp", 1, 0, 32, "gnj_5", "F1 81 04 06 05 7E FF", ""},
    {"TestExtensionsLit", 1, 0, 1, "gnj_5", "", "show:fomf4"},
    {"TestExtensionsLitWithOthers", 1, 0, 33, "gnj_5", "", "show:fomf4"},
    {"SystemManagement", 1, 0, 0xFF, "gnj_6", "", "show:fomf3"},
    {"ReadRequest", 1, 0, 0, "Command4", "FC 5A A5 55 AA FF", ""},
    {"ReadRequestIgnoresKeyboardNumber", 7, 3, 0, "Command4", "FC 5A A5 55 AA FF", ""},
    {"KeyOnKeyboardSeven", 7, 2, 0, "Command1_9", "F1 87 01 06 09 77 FF", ""},
    {"MissedCallList", 1, 0, 0, "Command3", "", "show:fomf5"},
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class KeyboardClicks : public KeyboardScreenTest,
                       public ::testing::WithParamInterface<ClickCase> {};

TEST_P(KeyboardClicks, SendOneFrameOrMoveToAnotherScreen) {
    const ClickCase& c = GetParam();
    f.state.keyboardNo = c.keyboardNo;
    f.state.functionKeyLamps = c.lamps;
    // A value other than zero, so that the reset made by the read request can be seen at the end.
    f.state.readProgress = 17;
    QWidget* kb = loadKeyboard();
    click(kb, shell::arrayName(QStringLiteral("Command6"), c.page));
    // Drops the events of loading. The port's writes are not cleared, so a page button that sent
    // anything would fail the byte comparison below.
    f.screens.events.clear();

    click(kb, QString::fromLatin1(c.control));

    EXPECT_EQ(hexText(f.port.written()), QString::fromLatin1(c.sent));
    // Not an equality, because rows that open a screen write nothing at all.
    EXPECT_LE(f.port.writes.size(), 1);  // one write of the whole frame
    if (*c.shown) {
        ASSERT_FALSE(f.screens.events.isEmpty());
        // Looks at the last event, as unloading the keyboard may be recorded before the new screen
        // is shown.
        EXPECT_EQ(f.screens.events.last(), QString::fromLatin1(c.shown));
    }
    if (QString::fromLatin1(c.control) == QLatin1String("Command4")) {
        EXPECT_EQ(f.state.readProgress, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(ByteExamples, KeyboardClicks, ::testing::ValuesIn(kClickCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyboardScreenTest, SystemManagementUnloadsKeyboardButKeepsMissedCallList) {
    f.screens.showScreen(Screen::MissedCalls);
    // QPointer turns null when the widget is destroyed, which lets the test check the deletion
    // without touching a dead object.
    QPointer<QWidget> kb = loadKeyboard();
    f.screens.events.clear();

    click(kb, gnj(6));
    // No event loop runs here, so a deferred deletion would stay pending unless it is delivered by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(kb.isNull());
    EXPECT_EQ(f.screens.events,
              (QStringList{QStringLiteral("unload:kb1"), QStringLiteral("show:fomf3")}));
    EXPECT_NE(f.screens.loadedScreen(Screen::MissedCalls), nullptr);
    EXPECT_TRUE(f.port.writes.isEmpty());
}

TEST_F(KeyboardScreenTest, ReturningToTheKeyboardLoadsItAfreshOnPageOne) {
    // Lamp bit 0 makes gnj_5 open another screen, which unloads the keyboard; unlit, the key would
    // send a frame and the keyboard would stay.
    f.state.functionKeyLamps = 1;
    QWidget* kb = loadKeyboard();
    click(kb, QStringLiteral("Command6_4"));
    click(kb, gnj(5));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(f.screens.loadedScreen(Screen::Keyboard), nullptr);

    kb = loadKeyboard();
    ASSERT_NE(kb, nullptr);
    EXPECT_EQ(text(kb, QStringLiteral("PAGEC")), QStringLiteral("第 1 页"));
    EXPECT_EQ(text(kb, key(0)), QStringLiteral("\n8000"));
    // A new screen starts with a new model, so a finished read is noticed again by the first tick
    // after the return.
    EXPECT_FALSE(static_cast<KeyboardScreen*>(kb)->model().refreshDone());
}

TEST_F(KeyboardScreenTest, RingSwitchTurnsOffWithStopSoundAndBackOnSilently) {
    QWidget* kb = loadKeyboard();
    EXPECT_EQ(text(kb, QStringLiteral("Command5")), switchlink::kRingOnText);

    click(kb, QStringLiteral("Command5"));
    EXPECT_EQ(f.state.ringSwitchText, switchlink::kRingOffText);
    EXPECT_EQ(text(kb, QStringLiteral("Command5")), switchlink::kRingOffText);
    EXPECT_EQ(back(kb, QStringLiteral("Command5")), QColor(0xFF0000));
    EXPECT_EQ(f.sound.calls, QStringList{QStringLiteral("stop:STOP.WAV")});

    click(kb, QStringLiteral("Command5"));
    EXPECT_EQ(f.state.ringSwitchText, switchlink::kRingOnText);
    EXPECT_EQ(back(kb, QStringLiteral("Command5")), QColor(0x00FF00));
    // Still the one stop call from switching off: switching the ring back on adds no sound.
    EXPECT_EQ(f.sound.calls.size(), 1);
    EXPECT_TRUE(f.port.writes.isEmpty());
}

TEST_F(KeyboardScreenTest, ExitButtonOpensThePasswordDialog) {
    QWidget* kb = loadKeyboard();
    click(kb, QStringLiteral("Command2"));
    EXPECT_EQ(f.screens.events.last(), QStringLiteral("exitDialog"));
    // Asking to leave must not unload the keyboard, which stays in place behind the dialog.
    EXPECT_NE(f.screens.loadedScreen(Screen::Keyboard), nullptr);
}

// Colours come from the switch's state by way of the tick. A click only sends its frame, so
// without a tick both keys keep their idle colours.
TEST_F(KeyboardScreenTest, ClicksChangeNoKeyColourByThemselves) {
    QWidget* kb = loadKeyboard();
    click(kb, key(3));
    click(kb, gnj(0));
    EXPECT_EQ(back(kb, key(3)), QColor(0x9FADBD));
    EXPECT_EQ(back(kb, gnj(0)), QColor(0xC0C0C0));
}

}  // namespace
}  // namespace keyboard
