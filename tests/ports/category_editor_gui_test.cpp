// fomf8 driven through its widgets: load, selection, presets, confirms read back from the line,
// paging.
#include "ports/category_editor.h"
#include "ports_screen_fixture.h"

namespace ports_testing {
namespace {

// Fixture for fomf8. A test fills the console's slot and category tables before it opens the
// screen, because the cell texts are written while it loads. It then works the widgets by object
// name and reads what went to the line back as hex text.
class CategoryEditorTest : public PortsScreenTest {
  protected:
    ports::CategoryEditor* openEditor() {
        return qobject_cast<ports::CategoryEditor*>(open(shell::Screen::CategoryEditor));
    }
    // Asks for the widget's own hidden flag; isVisible() would also depend on the parents being on
    // display.
    bool shown(const char* name) const {
        return !child<QWidget>(QString::fromLatin1(name))->isHidden();
    }
};

// Category 0x23 holds the user class in its low four bits and the group in the high four: 3 and 2,
// hence the text 3/2 and the presets in Combo1 and Combo5. Opening alone must put nothing on the
// line.
TEST_F(CategoryEditorTest, LoadSelectsPortZeroAndPresetsItsClassAndGroup) {
    setSlot(0, 17, {0x23});
    numberPorts(2200);
    auto* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->objectName(), QStringLiteral("fomf8"));
    // lushu holds the selection as 100 plus the cell index, so 100 means cell 0.
    EXPECT_EQ(editor->lushu(), QStringLiteral("100"));
    EXPECT_EQ(greenCell(), 0);
    EXPECT_EQ(shell::backColour(cell(1)), QColor(0xE0, 0xE0, 0xE0));
    EXPECT_EQ(cell(0)->text(), QStringLiteral("3/2"));
    EXPECT_EQ(cell(0)->accessibleName(), QStringLiteral("3/2"));
    EXPECT_EQ(header(0)->text(), QStringLiteral("用户"));
    EXPECT_EQ(label("lubie")->text(), QStringLiteral("2200"));
    EXPECT_EQ(combo("Combo1")->currentText(), QStringLiteral("三级用户"));
    EXPECT_EQ(combo("Combo5")->currentText(), QStringLiteral("第二组"));
    EXPECT_EQ(label("Label3")->text(), QStringLiteral("设置分机类别(1-224门)"));
    EXPECT_EQ(button("Command4")->text(), QStringLiteral("下一页"));
    EXPECT_EQ(combo("Combo1")->count(), ports::kUserClassListSize);
    EXPECT_EQ(combo("Combo5")->count(), ports::kGroupListSize);
    EXPECT_EQ(combo("Combo2")->count(), ports::kDirectionListSize);
    EXPECT_TRUE(shown("Combo1") && shown("Combo5") && shown("Command2"));
    EXPECT_FALSE(shown("Combo2") || shown("Combo3") || shown("Combo4") || shown("Command3"));
    EXPECT_TRUE(sentFrames().isEmpty());
}

struct ConfirmCase {
    const char* name;
    int slotType;
    int category;  // of the confirmed port, as read from the switch
    int page;
    int cell;
    // List name and index, chosen in this order once the cell is selected. Empty means that the
    // lists are confirmed just as the selection preset them.
    std::vector<std::pair<const char*, int>> choices;
    const char* confirmButton;
    const char* frame;
    const char* cellText;
    const char* lushuAfter;
};

// A frame carries the port as three decimal digits, the category, and a check byte that is the
// complement of the sum before it. For port 5 with 0x23 the sum F3+01+05+23 ends in 1C, giving E3.
// Cell 223 on page 1 is port 447, and 4/1/1 makes 0x34. In the cases without choices the byte sent
// differs from the one read: 0xC2 loses its two high bits, and class 9 and group 12 of 0xC9 are
// not in the lists, so 0/0 goes out.
const ConfirmCase kConfirmCases[] = {
    {"ExtensionClassThreeGroupTwo",
     17,
     0x00,
     0,
     5,
     {{"Combo1", 3}, {"Combo5", 2}},
     "Command2",
     "F3 01 00 00 05 23 E3 FF",
     "3/2",
     "106"},
    {"TrunkOnLastPortWraps",
     19,
     0x00,
     1,
     223,
     {{"Combo2", 4}, {"Combo3", 1}, {"Combo4", 1}},
     "Command3",
     "F3 01 04 04 07 34 C8 FF",
     "4/1/1",
     "100"},
    {"TrunkUnchangedDropsHighBits",
     19,
     0xC2,
     0,
     8,
     {},
     "Command3",
     "F3 01 00 00 08 02 01 FF",
     "2/0/0",
     "109"},
    {"ExtensionUnchangedOutOfListSendsPreset",
     17,
     0xC9,
     0,
     0,
     {},
     "Command2",
     "F3 01 00 00 00 00 0B FF",
     "0/0",
     "101"},
};

// WithParamInterface adds the parameter alone. TestWithParam would bring a second testing::Test
// base beside the one of the screen fixture.
class CategoryConfirm : public CategoryEditorTest,
                        public ::testing::WithParamInterface<ConfirmCase> {};

// The cell is clicked before the lists are set, because a click presets them from the port's
// category and would overwrite earlier choices. Confirming then sends, rewrites the cell and
// advances the selection.
TEST_P(CategoryConfirm, SendsOneCategoryFrameAndMovesOn) {
    const ConfirmCase& c = GetParam();
    const int port = 224 * c.page + c.cell;
    setSlot(port / 8, c.slotType);
    state().portCategory[port] = c.category;
    numberPorts();
    auto* editor = openEditor();
    if (c.page == 1) click("Command4");
    clickCell(c.cell);
    EXPECT_EQ(greenCell(), c.cell);
    for (const auto& [list, index] : c.choices) choose(list, index);
    click(c.confirmButton);
    EXPECT_EQ(sentFrames(), QStringList{QString::fromLatin1(c.frame)});
    EXPECT_EQ(cell(c.cell)->text(), QString::fromLatin1(c.cellText));
    EXPECT_EQ(editor->lushu(), QString::fromLatin1(c.lushuAfter));
    EXPECT_EQ(greenCell(), QString::fromLatin1(c.lushuAfter).toInt() - 100);
}

INSTANTIATE_TEST_SUITE_P(Frames, CategoryConfirm, ::testing::ValuesIn(kConfirmCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CategoryEditorTest, IncompleteChoiceSendsNothing) {
    setSlot(0, 17, {0x23});
    setSlot(1, 19, {0x05});
    numberPorts();
    openEditor();
    // Traces stay in force to the end of the test, so a failure further down prints the earlier
    // ones as well; the newest names the step that failed.
    SCOPED_TRACE("the empty ninth class entry");
    choose("Combo1", 8);
    click("Command2");
    EXPECT_TRUE(sentFrames().isEmpty());

    SCOPED_TRACE("typed text in the group list is thrown away");
    choose("Combo1", 3);
    typeInto("Combo5", QStringLiteral("3"));
    EXPECT_EQ(combo("Combo5")->currentText(), QString());
    click("Command2");
    EXPECT_TRUE(sentFrames().isEmpty());

    SCOPED_TRACE("typed text in the dialling list of a trunk");
    clickCell(8);
    typeInto("Combo3", QStringLiteral("x"));
    click("Command3");
    EXPECT_TRUE(sentFrames().isEmpty());
    // A refused confirm must not advance to cell 9.
    EXPECT_EQ(greenCell(), 8);
}

TEST_F(CategoryEditorTest, BottomBarFollowsTheKindOfPort) {
    setSlot(0, 17, {0x23});
    setSlot(1, 19, {0x35});
    setSlot(2, 51, {0x06});
    numberPorts();
    openEditor();

    clickCell(8);  // T-01
    EXPECT_TRUE(shown("Combo2") && shown("Combo3") && shown("Combo4") && shown("Command3"));
    EXPECT_FALSE(shown("Combo1") || shown("Combo5") || shown("Command2"));
    EXPECT_EQ(label("lubie")->text(), QStringLiteral("T-01"));
    // 0x35 read as a trunk: direction 5 in the low four bits, dialling 1 from bit 5, transfer 1
    // from bit 4.
    EXPECT_EQ(combo("Combo2")->currentIndex(), 5);
    EXPECT_EQ(combo("Combo3")->currentIndex(), 1);
    EXPECT_EQ(combo("Combo4")->currentIndex(), 1);

    clickCell(16);  // EM-01: its header and cells stay empty, its category presets the direction
    EXPECT_EQ(header(2)->text(), QStringLiteral("---"));
    EXPECT_EQ(cell(16)->text(), QString());
    EXPECT_TRUE(shown("Combo2") && shown("Command2"));
    EXPECT_FALSE(shown("Combo1") || shown("Combo3") || shown("Combo4") || shown("Combo5") ||
                 shown("Command3"));
    EXPECT_EQ(combo("Combo2")->currentIndex(), 6);
    click("Command2");  // no category is ever sent for an E&M port
    EXPECT_TRUE(sentFrames().isEmpty());

    clickCell(100);  // no board: only the highlight moves and the number goes
    EXPECT_EQ(greenCell(), 100);
    EXPECT_EQ(label("lubie")->text(), QString());
    EXPECT_TRUE(shown("Combo2") && shown("Command2"));

    clickCell(1);
    EXPECT_TRUE(shown("Combo1") && shown("Combo5") && shown("Command2"));
    EXPECT_FALSE(shown("Combo2"));
}

// Ports 24 and 248 share cell 24 on different pages, with categories 3 and 7, so index 7 shows
// that the page is counted in when the table is read. The label is EM-09 because slot 3 takes the
// first eight E&M numbers.
TEST_F(CategoryEditorTest, EmPresetOnPageOneReadsThePortOfPageOne) {
    setSlot(3, 51, {0x03});
    setSlot(31, 51, {0x07});
    numberPorts();
    openEditor();
    click("Command4");
    clickCell(24);
    EXPECT_EQ(label("lubie")->text(), QStringLiteral("EM-09"));
    EXPECT_EQ(combo("Combo2")->currentIndex(), 7);
}

// Slot 30 is column 2 of the second page (30 - 28), so cell 16 changes from the digital trunk's
// decimal 200 to 2/1 for 0x12. Back on the first page, the columns of slots 2 and 5 are empty,
// because paging fills them by a different rule than loading.
TEST_F(CategoryEditorTest, PagingShowsDigitalTrunkColumnsOnlyAtLoad) {
    setSlot(2, 129, {200, 17});
    setSlot(30, 17, {0x12});
    setSlot(5, 52, {9});
    numberPorts();
    auto* editor = openEditor();
    EXPECT_EQ(header(2)->text(), QStringLiteral("DT"));
    EXPECT_EQ(cell(16)->text(), QStringLiteral("200"));
    EXPECT_EQ(cell(17)->text(), QStringLiteral("17"));
    EXPECT_EQ(header(5)->text(), QStringLiteral("EM"));
    EXPECT_EQ(cell(40)->text(), QStringLiteral("9"));
    clickCell(3);

    click("Command4");
    EXPECT_EQ(label("Label3")->text(), QStringLiteral("设置分机类别(225-448门)"));
    EXPECT_EQ(button("Command4")->text(), QStringLiteral("上一页"));
    EXPECT_EQ(header(2)->text(), QStringLiteral("用户"));
    EXPECT_EQ(cell(16)->text(), QStringLiteral("2/1"));
    EXPECT_EQ(header(5)->text(), QStringLiteral("---"));
    // The selection stays where it was.
    EXPECT_EQ(editor->lushu(), QStringLiteral("103"));
    EXPECT_EQ(greenCell(), 3);

    click("Command4");
    EXPECT_EQ(label("Label3")->text(), QStringLiteral("设置分机类别(1-224门)"));
    EXPECT_EQ(header(2)->text(), QStringLiteral("---"));
    EXPECT_EQ(cell(16)->text(), QString());
    EXPECT_EQ(header(5)->text(), QStringLiteral("---"));
    EXPECT_EQ(cell(40)->text(), QString());
}

// A four-bit field can exceed its list. 0xA5 shows 5/10 as it is, but presets class 5 and, as
// group 10 is not in Combo5, index 0. Fields fall back separately: 0x3B shows 11/1/1 and presets
// 0, 1, 1.
TEST_F(CategoryEditorTest, CategoriesBeyondTheListsShowRawValuesAndPresetByField) {
    state().readProgress = 0;
    // Slot frames from the switch: slot 0 extensions, slot 1 loop trunks.
    ASSERT_TRUE(console.receiveFrame(hexBytes("F8 08 11 C9 A5 87 0F 00 00 00 00 FF")));
    ASSERT_TRUE(console.receiveFrame(hexBytes("F8 09 13 3B 0C 00 00 00 00 00 00 FF")));
    numberPorts();
    auto* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    const char* texts[] = {"9/12", "5/10", "7/8", "15/0"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cell(i)->text(), QString::fromLatin1(texts[i]));
    EXPECT_EQ(cell(8)->text(), QStringLiteral("11/1/1"));
    EXPECT_EQ(cell(9)->text(), QStringLiteral("12/0/0"));

    struct Preset {
        int cell;
        const char* list;
        int index;
    };
    const Preset presets[] = {
        {0, "Combo1", 0}, {0, "Combo5", 0}, {1, "Combo1", 5}, {1, "Combo5", 0}, {2, "Combo1", 7},
        {2, "Combo5", 8}, {3, "Combo1", 0}, {8, "Combo2", 0}, {8, "Combo3", 1}, {8, "Combo4", 1},
        {9, "Combo2", 0}, {9, "Combo3", 0}, {9, "Combo4", 0},
    };
    for (const Preset& p : presets) {
        SCOPED_TRACE(p.cell);
        clickCell(p.cell);
        EXPECT_EQ(combo(p.list)->currentIndex(), p.index) << p.list;
    }
}

// After the confirm the table still holds 0x23, class 3 and group 2. Clicking the cell again has
// to bring back 5 and 1, so the presets must not be taken from the table once a value has been
// sent.
TEST_F(CategoryEditorTest, ReselectingAConfirmedCellPresetsTheValueSent) {
    setSlot(0, 17, {0x23, 0x23});
    numberPorts();
    openEditor();
    choose("Combo1", 5);
    choose("Combo5", 1);
    click("Command2");
    clickCell(0);
    EXPECT_EQ(combo("Combo1")->currentIndex(), 5);
    EXPECT_EQ(combo("Combo5")->currentIndex(), 1);
    EXPECT_EQ(state().portCategory[0], 0x23);  // the table changes only by reading the switch
}

TEST_F(CategoryEditorTest, BackButtonUnloadsAndShowsTheSettingsHub) {
    openEditor();
    click("Command1");
    EXPECT_EQ(console.screens.events, (QStringList{"show:fomf8", "unload:fomf8", "show:fomf7"}));
}

}  // namespace
}  // namespace ports_testing
