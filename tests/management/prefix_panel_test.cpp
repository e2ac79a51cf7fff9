// The prefix panel of the hub driven through its real boxes: filling, marks and the prefix frame on
// the port.
#include "management_test_support.h"
#include "support/reported_info.h"

namespace management::testing {
namespace {

using shell::Screen;
using testing_support::hexText;
using testing_support::reportedInfo;

// Listed left to right, so the position in the list is also the column used by the layout test.
const QStringList kDirectionBoxes = {"Text7",  "Text8",  "Text9",  "Text10",
                                     "Text11", "Text12", "Text13", "Text14"};

class PrefixPanelTest : public ManagementFixture {
  protected:
    void SetUp() override {
        hub = show(Screen::SettingsHub);
        ASSERT_NE(hub, nullptr);
    }
    // Command5 shows the panel and refills its boxes from console.state.info, so set the state
    // before calling this and expect earlier edits to be lost.
    void open() { click(hub, "Command5"); }
    QLineEdit* box(const QString& name) const { return find<QLineEdit>(hub, name); }
    // Sets the text directly instead of typing it, which lets a test place text longer than the
    // keyboard would allow, such as "123" in a direction box.
    void put(const QString& name, const QString& text) { box(name)->setText(text); }
    QString status() const { return textOf(hub, "Label8"); }

    QWidget* hub = nullptr;
};

TEST_F(PrefixPanelTest, LaysOutHeadingsBoxesButtonAndStatus) {
    // Positions are given in twips and go through shell::scaledRect, the same conversion that the
    // boxes and the button are checked with below. The runs of spaces inside the captions line
    // them up with the columns, so they are part of the expected text.
    const struct {
        const char* name;
        const char* text;
        QRect twips;
    } labels[] = {
        {"Label5", "              对应局向的出局号(1位或2位)", {960, 240, 5775, 255}},
        {"Label6",
         "    1局向    2局向    3局向     4局向    5局向    6局向    7局向     8局向",
         {360, 600, 7215, 255}},
        {"Label7",
         "   万位号   千位号    百位号   组呼号  中继查号   键盘数   警呼号   分区拨号",
         {360, 1560, 6975, 255}},
        {"Label2",
         "    H1       H2        H3       H4       H5       H6        H7       H8  ",
         {480, 2500, 7005, 255}},
        {"Label8", "", {5760, 3400, 1215, 315}},
    };
    auto* panel = find<QWidget>(hub, "Picture1");
    for (const auto& l : labels) {
        SCOPED_TRACE(l.name);
        auto* label = find<QLabel>(panel, QString::fromLatin1(l.name));
        // A missing label ends the test here instead of crashing on the null pointer below.
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(l.text));
        EXPECT_EQ(
            label->geometry(),
            shell::scaledRect({l.twips.x(), l.twips.y(), l.twips.width(), l.twips.height()}, {}));
        EXPECT_EQ(shell::backColour(label), QColor(0x80, 0xFF, 0xFF));
    }
    EXPECT_EQ(find<QLabel>(panel, "Label7")->font().pointSizeF(), 9.0);
    const QStringList rows[] = {
        kDirectionBoxes,
        {"Text3", "Text4", "Text5", "Text6", "Text17", "Text18", "Text19", "Text20"},
        {"Text21", "Text22", "Text23", "Text24", "Text25", "Text26", "Text27", "Text28"}};
    const int tops[] = {900, 1800, 2760};
    // Columns are 840 twips apart from a left edge of 600, so the last one (c = 7) starts at 6480.
    // The rows differ only in their top.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 8; ++c) {
            SCOPED_TRACE(rows[r][c].toStdString());
            EXPECT_EQ(box(rows[r][c])->geometry(),
                      shell::scaledRect({600 + 840 * c, tops[r], 600, 315}, {}));
            // The mask leaves out the vertical flags, so only the horizontal centring is compared.
            EXPECT_EQ(box(rows[r][c])->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        }
    auto* confirm = find<QPushButton>(panel, "Command8");
    EXPECT_EQ(confirm->text(), QStringLiteral("确定"));
    EXPECT_EQ(confirm->geometry(), shell::scaledRect({4800, 3360, 800, 315}, {}));
    EXPECT_EQ(panel->geometry(), shell::scaledRect({3988, 2880, 7815, 3795}, {}));
    EXPECT_EQ(shell::backColour(panel), QColor(0x80, 0xFF, 0xFF));
}

// Unreported directions show as empty boxes, and an empty direction is refused. One wrong box is
// enough to hold back the whole frame, so nothing can be sent until the directions are filled in.
TEST_F(PrefixPanelTest, BeforeTheSwitchReportsAllDirectionsAreMarkedAndNothingIsSent) {
    console.state.info.tenThousandsDigit = 6;  // read back from the settings file at start
    open();
    EXPECT_EQ(box("Text3")->text(), QStringLiteral("6"));
    EXPECT_EQ(box("Text19")->text(), QString());
    for (const char* name : {"Text6", "Text17", "Text18", "Text20", "Text21", "Text28"})
        EXPECT_EQ(box(name)->text(), QStringLiteral("0")) << name;
    click(hub, "Command8");
    for (const QString& name : kDirectionBoxes)
        EXPECT_EQ(box(name)->text(), QStringLiteral("错误")) << name.toStdString();
    EXPECT_EQ(status(), QStringLiteral("输入错误"));
    EXPECT_TRUE(console.port.writes.isEmpty());
}

// One confirm run: the state before the panel opens, the edits made in it, and the complete frame
// expected on the port as hex text.
struct FrameRow {
    const char* name;
    int keyboardNo;
    bool reported;                         // the switch has reported its parameters
    QList<QPair<QString, QString>> typed;  // box, text, after the panel is filled
    const char* frame;
};

void PrintTo(const FrameRow& row, std::ostream* os) { *os << row.name; }

// PrefixPanelTest already derives from a gtest fixture, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class PrefixFrames : public PrefixPanelTest, public ::testing::WithParamInterface<FrameRow> {};

TEST_P(PrefixFrames, ConfirmSendsTheBoxesAsOnePrefixFrame) {
    const FrameRow& row = GetParam();
    console.state.keyboardNo = row.keyboardNo;
    if (row.reported) console.state.info = reportedInfo();
    open();
    for (const auto& [name, text] : row.typed) {
        // Typing adds to what the box holds, so the filled-in value has to go first. Unlike put(),
        // key clicks obey the typing limit.
        box(name)->clear();
        QTest::keyClicks(box(name), text);
    }
    click(hub, "Command8");
    EXPECT_EQ(status(), QStringLiteral("已发送"));
    // Must hold before writes[0] is read, and shows that one press sends one frame.
    ASSERT_EQ(console.port.writes.size(), 1);
    EXPECT_EQ(hexText(console.port.writes[0]), QString::fromLatin1(row.frame));
}

// After F7 and the keyboard number come the 24 field bytes in frame order: digit row, directions,
// H boxes. The byte before the closing FF is the complement of the low byte of the sum of
// everything before it. In the first frame the sum is 0x329, its low byte 29, and the complement
// D6; in the second 0x3E9 gives E9 and then 16.
INSTANTIATE_TEST_SUITE_P(Examples, PrefixFrames,
                         ::testing::Values(
                             // Text5, Text6 and Text17 showed "0" and go out as the digit 0 (10);
                             // Text18, Text20 and H as 0.
                             FrameRow{"UnreadSwitchWithDirectionsTyped",
                                      1,
                                      false,
                                      {{"Text7", "0"},
                                       {"Text8", "00"},
                                       {"Text9", "5"},
                                       {"Text10", "12"},
                                       {"Text11", "05"},
                                       {"Text12", "9"},
                                       {"Text13", "99"},
                                       {"Text14", "1"}},
                                      "F7 01 00 00 0A 0A 0A 00 00 00 0A AA 05 12 A5 09 99 01 "
                                      "00 00 00 00 00 00 00 00 D6 FF"},
                             // Reported values go back unchanged: "#" as 12, "0" as 10, "02" as A2;
                             // one space means none.
                             FrameRow{"ReportedValuesWithSpaceForNone",
                                      3,
                                      true,
                                      {{"Text3", " "}},
                                      "F7 03 00 0A 02 0A 09 03 0C 01 01 A2 03 A4 05 A6 07 A8 "
                                      "00 01 02 03 04 05 06 07 16 FF"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The text put into one box and the mark that must replace it.
struct MarkRow {
    const char* box;
    const char* text;
    const char* mark;
};

// Text19 appears twice because the alarm box accepts "#" and empty text, yet refuses both a space
// and "*".
TEST_F(PrefixPanelTest, MarksEveryKindOfWrongBoxAndSendsNothing) {
    const MarkRow rows[] = {
        {"Text3", "a", "错"},     {"Text4", "  ", "错"},   {"Text5", "", "错"},
        {"Text6", "#", "错"},     {"Text17", " ", "错"},   {"Text18", "", "错"},
        {"Text19", " ", "错"},    {"Text19", "*", "错"},   {"Text20", "x", "错"},
        {"Text7", "", "错误"},    {"Text8", "1a", "错误"}, {"Text9", "123", "错误"},
        {"Text10", " 5", "错误"}, {"Text21", "12", "错"},  {"Text28", "", "错"},
        {"Text24", "-1", "错"},
    };
    console.state.info = reportedInfo();
    for (const MarkRow& row : rows) {
        SCOPED_TRACE(std::string(row.box) + " <- \"" + row.text + "\"");
        // Refills the panel in every round, so the mark left by the previous row is gone and
        // exactly one box is wrong.
        open();
        put(row.box, QString::fromUtf8(row.text));
        click(hub, "Command8");
        EXPECT_EQ(box(row.box)->text(), QString::fromUtf8(row.mark));
        EXPECT_EQ(status(), QStringLiteral("输入错误"));
        EXPECT_TRUE(console.port.writes.isEmpty());
        // Text22 is the second H box, reported as 1 and not changed by any row, so it stands for
        // the boxes that passed.
        EXPECT_EQ(box("Text22")->text(), QStringLiteral("1")) << "good boxes keep their text";
    }
}

TEST_F(PrefixPanelTest, AllWrongBoxesAreMarkedAtOnceAndMarksAreNotAccepted) {
    console.state.info = reportedInfo();
    open();
    // One wrong box from each of the three rows, so a check that stopped at the first error or
    // after one row would leave a mark out.
    put("Text7", "");
    put("Text3", "x");
    put("Text28", "99");
    click(hub, "Command8");
    EXPECT_EQ(box("Text7")->text(), QStringLiteral("错误"));
    EXPECT_EQ(box("Text3")->text(), QStringLiteral("错"));
    EXPECT_EQ(box("Text28")->text(), QStringLiteral("错"));
    // The marks are now the text of the boxes. They must be refused like any other wrong text, or
    // a second press would send them.
    click(hub, "Command8");  // pressing again with the marks still in place
    EXPECT_EQ(status(), QStringLiteral("输入错误"));
    EXPECT_TRUE(console.port.writes.isEmpty());
}

TEST_F(PrefixPanelTest, RefillingShowsTheReportedValuesAndClearsTheStatus) {
    console.state.info = reportedInfo();
    open();
    // "77" is a valid direction, so it is sent, but sending does not change console.state.info.
    // Reopening therefore shows the reported 3 again instead of the value just sent.
    put("Text9", "77");
    click(hub, "Command8");
    EXPECT_EQ(status(), QStringLiteral("已发送"));
    open();  // the switch has not reported the change yet
    EXPECT_EQ(box("Text9")->text(), QStringLiteral("3"));
    EXPECT_EQ(box("Text19")->text(), QStringLiteral("#"));
    EXPECT_EQ(box("Text8")->text(), QStringLiteral("02"));
    EXPECT_EQ(status(), QString());
}

TEST_F(PrefixPanelTest, TypingStopsAtTheBoxLimitButReportedValuesShowWhole) {
    console.state.info = reportedInfo();
    // Twelve has a meaning only in the alarm box, where it shows as "#". Here it appears as "12",
    // two characters in a box for one digit.
    console.state.info.hundredsDigit = 12;  // not a digit this box can carry
    open();
    EXPECT_EQ(box("Text5")->text(), QStringLiteral("12"));
    const struct {
        const char* box;
        const char* typed;
        // What remains after typing: one character in Text3, two in Text7, and all three in
        // Text21, where typing is not stopped and the check on confirm has to refuse the excess.
        const char* kept;
    } rows[] = {{"Text3", "12", "1"}, {"Text7", "123", "12"}, {"Text21", "123", "123"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.box);
        box(row.box)->clear();
        QTest::keyClicks(box(row.box), QString::fromLatin1(row.typed));
        EXPECT_EQ(box(row.box)->text(), QString::fromLatin1(row.kept));
    }
    // Text5 still holds the reported "12", since the loop did not touch it, and the single-digit
    // check refuses it.
    click(hub, "Command8");
    EXPECT_EQ(box("Text5")->text(), QStringLiteral("错"))
        << "sent as a wrong box, never cut to \"1\"";
}

}  // namespace
}  // namespace management::testing
