// Table tests of the grid rules: cell and port mapping, headers, category texts and presets,
// selection registers.
#include <gtest/gtest.h>

#include "ports/grid_logic.h"

using namespace ports;

namespace {

// A page has 224 cells in two bands of 14 columns with 8 rows. Cells count down a column, then on
// to the next column, then into the lower band. Slots run on across the pages, 28 to a page.
struct MappingCase {
    const char* name;
    int page;
    int cell;
    int port;
    int slot;
    CellPlace place;
};

// Shown in test output instead of the raw bytes of the case.
void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.name; }

// Cell 117 of page 1, for example, is port 224 + 117 = 341 and slot 341 / 8 = 42; 117 - 112 = 5
// puts it in the lower band, column 0, row 5. The other cases are edges of a slot, a band or a
// page.
const MappingCase kMappingCases[] = {
    {"FirstCellOfPage0", 0, 0, 0, 0, {0, 0, 0}},
    {"LastCircuitOfFirstSlot", 0, 7, 7, 0, {0, 0, 7}},
    {"LastCellOfUpperBand", 0, 111, 111, 13, {0, 13, 7}},
    {"FirstCellOfLowerBand", 0, 112, 112, 14, {1, 0, 0}},
    {"LastCellOfPage0", 0, 223, 223, 27, {1, 13, 7}},
    {"FirstCellOfPage1", 1, 0, 224, 28, {0, 0, 0}},
    {"MiddleOfPage1", 1, 117, 341, 42, {1, 0, 5}},
    {"LastCellOfPage1", 1, 223, 447, 55, {1, 13, 7}},
};

class CellMapping : public ::testing::TestWithParam<MappingCase> {};

// The slot is reached by two routes, from page and column and from the port. They have to agree,
// or a column's header would belong to another board than its cells.
TEST_P(CellMapping, GivesPortSlotAndPlace) {
    const MappingCase& c = GetParam();
    EXPECT_EQ(portOfCell(c.page, c.cell), c.port);
    EXPECT_EQ(slotOfColumn(c.page, columnOfCell(c.cell)), c.slot);
    EXPECT_EQ(c.port / kCircuitsPerSlot, c.slot);
    const CellPlace place = cellPlace(c.cell);
    EXPECT_EQ(place.band, c.place.band);
    EXPECT_EQ(place.column, c.place.column);
    EXPECT_EQ(place.row, c.place.row);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Grid, CellMapping, ::testing::ValuesIn(kMappingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The caption names the page that the button leads to, and pageAfterPaging() takes its answer from
// that text. Changing a caption in one of the two functions alone would break paging.
TEST(PageTexts, RangeAndPagingCaptionFollowThePage) {
    EXPECT_EQ(pageRangeText(0), QStringLiteral("(1-224门)"));
    EXPECT_EQ(pageRangeText(1), QStringLiteral("(225-448门)"));
    EXPECT_EQ(pagingCaption(0), QStringLiteral("下一页"));
    EXPECT_EQ(pagingCaption(1), QStringLiteral("上一页"));
    EXPECT_EQ(pageAfterPaging(QStringLiteral("下一页")), 1);
    EXPECT_EQ(pageAfterPaging(QStringLiteral("上一页")), 0);
}

struct HeaderCase {
    int slotType;
    const char* atLoad;
    const char* afterPaging;
    CellContent cellsAtLoad;
    CellContent cellsAfterPaging;
    bool zoneKeepsCells;
};

// Types 129 and 52 lose their header and decimal cells after paging, while 17 and 19 look the same
// both times. Types 51, 0 and 23 show dashes even at load.
TEST(SlotHeader, DigitalTrunkAndEmColumnsShowOnlyAtLoad) {
    const HeaderCase cases[] = {
        {17, "用户", "用户", CellContent::Extension, CellContent::Extension, true},
        {19, "环路", "环路", CellContent::LoopTrunk, CellContent::LoopTrunk, true},
        {129, "DT", "---", CellContent::Decimal, CellContent::Empty, false},
        {52, "EM", "---", CellContent::Decimal, CellContent::Empty, false},
        {51, "---", "---", CellContent::Empty, CellContent::Empty, false},
        {0, "---", "---", CellContent::Empty, CellContent::Empty, false},
        {23, "---", "---", CellContent::Empty, CellContent::Empty, false},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.slotType);
        EXPECT_EQ(slotHeader(c.slotType, Fill::Load), QString::fromUtf8(c.atLoad));
        EXPECT_EQ(slotHeader(c.slotType, Fill::Paging), QString::fromUtf8(c.afterPaging));
        EXPECT_EQ(categoryCellContent(c.slotType, Fill::Load), c.cellsAtLoad);
        EXPECT_EQ(categoryCellContent(c.slotType, Fill::Paging), c.cellsAfterPaging);
        EXPECT_EQ(zoneColumnKeepsCells(c.slotType), c.zoneKeepsCells);
    }
}

// The number is the first one plus 8 * (28 * page + column): page 1, column 0 gives 2200 + 224 =
// 2424. Columns of other types are counted in as well. DT and EM show on page 1 too, unlike in
// slotHeader() after paging.
TEST(NameHeader, ExtensionColumnsShowTheirFirstDirectoryNumber) {
    struct Case {
        int slotType;
        int page;
        int column;
        const char* header;
    };
    const Case cases[] = {
        {17, 0, 0, "2200"},  {17, 0, 1, "2208"}, {17, 0, 2, "2216"},
        {17, 0, 27, "2416"}, {17, 1, 0, "2424"}, {19, 0, 3, "环路"},
        {129, 1, 4, "DT"},   {52, 1, 5, "EM"},   {0, 0, 6, "---"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(nameHeader(c.slotType, 2200, c.page, c.column), QString::fromUtf8(c.header));
    }
}

// One byte read in several ways. An extension has its class in bits 0 to 3 and its group in bits 4
// to 7; a trunk has direction in bits 0 to 3, transfer in bit 4 and dialling in bit 5. So 0x23 is
// 3/2 or 3/1/0.
struct CategoryCase {
    const char* name;
    int category;
    const char* extensionText;
    const char* trunkText;
    ExtensionCategory extension;  // preset list indexes
    TrunkCategory trunk;
    // Taken from the byte as a whole, up to 9: 0xC2 gives 0, not the 2 of its low four bits, and
    // 0x0A gives 0 as well.
    int emDirection;
};

// Shown in test output instead of the raw bytes of the case.
void PrintTo(const CategoryCase& c, std::ostream* os) { *os << c.name; }

// Bytes beyond the lists show their raw field values and preset the first entry of that list only.
const CategoryCase kCategoryCases[] = {
    {"ClassThreeGroupTwo", 0x23, "3/2", "3/1/0", {3, 2}, {3, 1, 0}, 0},
    {"TrunkAllBits", 0x35, "5/3", "5/1/1", {5, 3}, {5, 1, 1}, 0},
    {"TrunkHighBitsIgnored", 0xC2, "2/12", "2/0/0", {2, 0}, {2, 0, 0}, 0},
    {"ClassNineGroupTwelve", 0xC9, "9/12", "9/0/0", {0, 0}, {9, 0, 0}, 0},
    {"ClassFiveGroupTen", 0xA5, "5/10", "5/1/0", {5, 0}, {5, 1, 0}, 0},
    {"DirectionElevenPulseTransfer", 0x3B, "11/3", "11/1/1", {0, 3}, {0, 1, 1}, 0},
    {"GroupEight", 0x87, "7/8", "7/0/0", {7, 8}, {7, 0, 0}, 0},
    {"SmallEmDirection", 0x06, "6/0", "6/0/0", {6, 0}, {6, 0, 0}, 6},
    {"EmDirectionNine", 0x09, "9/0", "9/0/0", {0, 0}, {9, 0, 0}, 9},
    {"EmDirectionTen", 0x0A, "10/0", "10/0/0", {0, 0}, {0, 0, 0}, 0},
    {"AllOnes", 0xFF, "15/15", "15/1/1", {0, 0}, {0, 1, 1}, 0},
};

class CategoryByte : public ::testing::TestWithParam<CategoryCase> {};

// Texts show the raw fields and presets give list indexes, so the two part where a value is beyond
// its list: 0xC9 is 9/12 as an extension text but 0 and 0 as a preset. Decimal content shows the
// undivided byte.
TEST_P(CategoryByte, ShowsAndPresetsByField) {
    const CategoryCase& c = GetParam();
    EXPECT_EQ(categoryCellText(CellContent::Extension, c.category),
              QString::fromLatin1(c.extensionText));
    EXPECT_EQ(categoryCellText(CellContent::LoopTrunk, c.category),
              QString::fromLatin1(c.trunkText));
    EXPECT_EQ(categoryCellText(CellContent::Decimal, c.category), QString::number(c.category));
    EXPECT_EQ(categoryCellText(CellContent::Empty, c.category), QString());
    const ExtensionCategory ext = extensionPreset(c.category);
    EXPECT_EQ(ext.userClass, c.extension.userClass);
    EXPECT_EQ(ext.group, c.extension.group);
    const TrunkCategory trunk = trunkPreset(c.category);
    EXPECT_EQ(trunk.direction, c.trunk.direction);
    EXPECT_EQ(trunk.dialling, c.trunk.dialling);
    EXPECT_EQ(trunk.transfer, c.trunk.transfer);
    EXPECT_EQ(emDirectionPreset(c.category), c.emDirection);
}

INSTANTIATE_TEST_SUITE_P(Category, CategoryByte, ::testing::ValuesIn(kCategoryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The way back from fields to byte: group 2 * 16 + class 3 = 0x23, and direction 4 + 0x20 for
// dialling + 0x10 for transfer = 0x34.
TEST(CategoryFields, BuildTheBytesThatAreSent) {
    EXPECT_EQ(extensionCategory({3, 2}), 0x23);
    EXPECT_EQ(extensionCategory({7, 8}), 0x87);
    EXPECT_EQ(trunkCategory({4, 1, 1}), 0x34);
    EXPECT_EQ(trunkCategory({2, 0, 0}), 0x02);
    EXPECT_EQ(trunkCategory({9, 1, 0}), 0x29);
    // A trunk category read with bits 6 and 7 set goes back without them.
    EXPECT_EQ(trunkCategory(trunkFields(0xC2)), 0x02);
    // extensionFields() keeps values beyond the lists, so the byte comes back unchanged; going
    // through extensionPreset() would turn it into 0.
    EXPECT_EQ(extensionCategory(extensionFields(0xC9)), 0xC9);
}

// Digits mean an extension, T- a loop trunk and EM- an E&M port. An empty text or another prefix
// counts as unnumbered.
TEST(PortKind, FollowsTheNumberText) {
    EXPECT_EQ(portKind(QStringLiteral("2200")), PortKind::Extension);
    EXPECT_EQ(portKind(QStringLiteral("T-01")), PortKind::LoopTrunk);
    EXPECT_EQ(portKind(QStringLiteral("EM-12")), PortKind::Em);
    EXPECT_EQ(portKind(QString()), PortKind::Unnumbered);
    EXPECT_EQ(portKind(QStringLiteral("X-1")), PortKind::Unnumbered);
}

// The register text is 100 + cell. Text below 100 or not numeric selects nothing (-1). Above 323,
// the last cell, the selection goes back to cell 0 and reports it; 324 is what confirming cell 223
// leads to.
TEST(SelectionRegister, CellRegisterSelectsAndRewinds) {
    struct Case {
        const char* text;
        int cell;
        bool rewound;
    };
    const Case cases[] = {{"", -1, false},   {"99", -1, false},   {"abc", -1, false},
                          {"100", 0, false}, {"223", 123, false}, {"323", 223, false},
                          {"324", 0, true},  {"5000", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Selection s = cellRegisterSelection(QString::fromLatin1(c.text));
        EXPECT_EQ(s.cell, c.cell);
        EXPECT_EQ(s.rewound, c.rewound);
    }
    EXPECT_EQ(cellRegisterText(0), QStringLiteral("100"));
    EXPECT_EQ(cellRegisterText(223), QStringLiteral("323"));
}

// The same rule with cells counted from 1: 1 to 224 select a cell, 225 rewinds and 0 selects
// nothing.
TEST(SelectionRegister, NameRegisterCountsCellsFromOne) {
    struct Case {
        const char* text;
        int cell;
        bool rewound;
    };
    const Case cases[] = {
        {"", -1, false}, {"0", -1, false}, {"1", 0, false}, {"224", 223, false}, {"225", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Selection s = nameRegisterSelection(QString::fromLatin1(c.text));
        EXPECT_EQ(s.cell, c.cell);
        EXPECT_EQ(s.rewound, c.rewound);
    }
    EXPECT_EQ(nameRegisterText(0), QStringLiteral("1"));
}

}  // namespace
