// fomf1 driven through its widgets: zone frames, the zone kept across confirms, paging, the way
// out.
#include "link/frames.h"
#include "ports/zone_editor.h"
#include "ports_screen_fixture.h"

namespace ports_testing {
namespace {

class ZoneEditorTest : public PortsScreenTest {
  protected:
    ports::ZoneEditor* openEditor() {
        return qobject_cast<ports::ZoneEditor*>(open(shell::Screen::ZoneEditor));
    }
};

TEST_F(ZoneEditorTest, LoadShowsHeadersEmptyCellsAndNoZone) {
    setSlot(0, 17);
    setSlot(1, 19);
    setSlot(2, 129);
    setSlot(3, 52);
    numberPorts(2200);
    auto* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->objectName(), QStringLiteral("fomf1"));
    EXPECT_EQ(label("Label3")->text(), QStringLiteral("设置分区(1-224门)"));
    const char* headers[] = {"用户", "环路", "DT", "EM", "---"};
    // Slot codes 17, 19, 129 and 52 give the first four headers, and the slot left unset gives the
    // dashes.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(header(k)->text(), QString::fromUtf8(headers[k])) << k;
    for (int i = 0; i < 224; ++i) ASSERT_EQ(cell(i)->text(), QString()) << i;
    EXPECT_EQ(shell::foreColour(header(0)), QColor(Qt::black));
    // The value is 100 plus the marked cell, so a fresh editor, marked at cell 0, gives 100.
    EXPECT_EQ(editor->lushu(), QStringLiteral("100"));
    EXPECT_EQ(greenCell(), 0);
    EXPECT_EQ(label("lubie")->text(), QStringLiteral("2200"));
    // Entry 0 is blank and zones 1 to 8 follow, which makes an entry's index equal to its zone
    // number.
    EXPECT_EQ(combo("Combo1")->count(), 9);
    EXPECT_EQ(combo("Combo1")->currentText(), QString());
}

// The cell counts within its page, so the port is page * 224 + cell. The last field is 100 plus
// the cell marked after the confirm.
struct ZoneCase {
    const char* name;
    int page;
    int cell;
    int zone;
    const char* frame;
    const char* lushuAfter;
};

// Bytes 2 to 4 are the decimal digits of the port: page 1, cell 223 is port 447, sent as 04 04 07.
// In the first case FD+01+00+01+00+03 = 102 would give the checksum FD, the same as the frame's
// first byte, so 80 is added to byte 1 and the checksum becomes 7D.
const ZoneCase kZoneCases[] = {
    {"EscapedChecksum", 0, 10, 3, "FD 81 00 01 00 03 7D FF", "111"},
    {"LastPortWraps", 1, 223, 8, "FD 01 04 04 07 08 EA FF", "100"},
    {"PortWithoutBoard", 0, 200, 1, "FD 81 02 00 00 01 7E FF", "301"},
};

class ZoneConfirm : public ZoneEditorTest, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(ZoneConfirm, SendsTheZoneFrameAndKeepsTheZone) {
    const ZoneCase& c = GetParam();
    auto* editor = openEditor();
    // The page is turned before the cell is picked, since the same cell stands for a different
    // port on each page.
    if (c.page == 1) click("Command4");
    choose("Combo1", c.zone);
    clickCell(c.cell);
    click("Command2");
    EXPECT_EQ(sentFrames(), QStringList{QString::fromLatin1(c.frame)});
    EXPECT_EQ(cell(c.cell)->text(), QString::number(c.zone));
    EXPECT_EQ(editor->lushu(), QString::fromLatin1(c.lushuAfter));
    EXPECT_EQ(greenCell(), QString::fromLatin1(c.lushuAfter).toInt() - 100);
    EXPECT_EQ(combo("Combo1")->currentIndex(), c.zone);
}

INSTANTIATE_TEST_SUITE_P(Frames, ZoneConfirm, ::testing::ValuesIn(kZoneCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ZoneEditorTest, OneChoiceNamesAWholeColumn) {
    setSlot(0, 19);
    numberPorts();
    openEditor();
    choose("Combo1", 2);
    // Nothing is picked between the clicks: a confirm moves the mark one cell on and leaves the
    // zone chosen.
    for (int i = 0; i < 8; ++i) click("Command2");
    const QStringList frames = sentFrames();
    ASSERT_EQ(frames.size(), 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cell(i)->text(), QStringLiteral("2"));
        // The checksum starts as 00 and is filled in by sealFrame. Ports 0 to 7 have a single
        // digit, so changing byte 4 is enough.
        QByteArray expected = hexBytes("FD 01 00 00 00 02 00 FF");
        expected[4] = static_cast<char>(i);
        switchlink::sealFrame(expected);
        EXPECT_EQ(frames[i], hexText(expected));
    }
    EXPECT_EQ(greenCell(), 8);
}

TEST_F(ZoneEditorTest, NoZoneChosenSendsNothing) {
    // Three ways to have no zone are tried: nothing picked, the blank entry, and typed text
    // outside the list, which empties the box although zone 4 was picked before.
    openEditor();
    click("Command2");
    choose("Combo1", 0);
    click("Command2");
    choose("Combo1", 4);
    typeInto("Combo1", QStringLiteral("五区"));
    EXPECT_EQ(combo("Combo1")->currentText(), QString());
    click("Command2");
    EXPECT_TRUE(sentFrames().isEmpty());
    EXPECT_EQ(greenCell(), 0);
}

TEST_F(ZoneEditorTest, PagingEmptiesOnlyColumnsWithoutExtensionsOrTrunks) {
    setSlot(0, 17);
    setSlot(1, 129);
    // A slot has eight ports, so the second page begins at slot 224 / 8 = 28, and slots 28 and 29
    // head the columns of cells 0 and 8.
    setSlot(28, 19);
    setSlot(29, 0);
    numberPorts();
    auto* editor = openEditor();
    choose("Combo1", 2);
    click("Command2");  // cell 0
    clickCell(8);
    click("Command2");  // cell 8
    ASSERT_EQ(cell(8)->text(), QStringLiteral("2"));

    click("Command4");
    EXPECT_EQ(label("Label3")->text(), QStringLiteral("设置分区(225-448门)"));
    EXPECT_EQ(button("Command4")->text(), QStringLiteral("上一页"));
    EXPECT_EQ(header(0)->text(), QStringLiteral("环路"));
    EXPECT_EQ(header(1)->text(), QStringLiteral("---"));
    // The text entered for port 0 stays in the cell when it comes to stand for port 224, because
    // slot 28 holds trunks. Slot 29 holds neither kind, so cell 8 is emptied. The mark stays at
    // cell 9.
    EXPECT_EQ(cell(0)->text(), QStringLiteral("2"));
    EXPECT_EQ(cell(8)->text(), QString());
    EXPECT_EQ(editor->lushu(), QStringLiteral("109"));

    click("Command4");
    EXPECT_EQ(header(0)->text(), QStringLiteral("用户"));
    EXPECT_EQ(header(1)->text(), QStringLiteral("---"));
    EXPECT_EQ(combo("Combo1")->currentIndex(), 2);
}

TEST_F(ZoneEditorTest, ExitLeavesTheManagementScreensForTheKeyboard) {
    console.screens.showScreen(shell::Screen::CategoryEditor);
    console.screens.showScreen(shell::Screen::NameEditor);
    openEditor();
    // Dropping the events of the opening steps leaves those of the exit alone, so their exact
    // order can be compared: three unloads, then the keyboard.
    console.screens.events.clear();
    click("Command1");
    EXPECT_EQ(console.screens.events,
              (QStringList{"unload:fomf1", "unload:fomf8", "unload:fomf9", "show:kb1"}));
    EXPECT_TRUE(sentFrames().isEmpty());
}

}  // namespace
}  // namespace ports_testing
