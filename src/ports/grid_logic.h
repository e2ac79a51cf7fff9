// Pure rules of the 448-port grids: cell and port mapping, column headers, category cell texts,
// selection registers.
#pragma once

#include <QString>

namespace ports {

constexpr int kGridCells = 224;
constexpr int kGridColumns = 28;
constexpr int kCircuitsPerSlot = 8;
constexpr int kBandColumns = 14;
constexpr int kGridBands = 2;

// Board type codes as the grids label them.
constexpr int kExtensionSlot = 17;
constexpr int kLoopTrunkSlot = 19;
constexpr int kDigitalTrunkSlot = 129;
constexpr int kEmGridSlot = 52;

inline const QString kNextPageText = QStringLiteral("下一页");
inline const QString kPreviousPageText = QStringLiteral("上一页");

// Where a cell sits: band 0 is the upper block of 14 columns, band 1 the lower.
struct CellPlace {
    int band = 0;
    int column = 0;  // within the band, 0..13
    int row = 0;     // circuit, 0..7
};

int portOfCell(int page, int cell);
int slotOfColumn(int page, int column);
int columnOfCell(int cell);
CellPlace cellPlace(int cell);

// "(1-224门)" or "(225-448门)", the end of every grid screen's title.
QString pageRangeText(int page);
// The paging button reads "下一页" on page 0 and "上一页" on page 1.
QString pagingCaption(int page);
// The page that a click on the paging button leads to, from the caption it reads.
int pageAfterPaging(const QString& caption);

// Whether a grid is being filled as the screen loads or after the page was turned: digital
// trunk and E&M columns are only shown at load.
enum class Fill { Load, Paging };

// Header of a category or zone column: "用户", "环路", "DT", "EM" or "---".
QString slotHeader(int slotType, Fill fill);
// Header of a name column: the directory number of its first port for an extension board.
QString nameHeader(int slotType, int numberBase, int page, int column);
// Whether the zone grid keeps the texts of a column when the page is turned.
bool zoneColumnKeepsCells(int slotType);

// Fields of the category byte. Values beyond the lists (class 8..15, group 9..15,
// direction 10..15) are carried as they are.
struct ExtensionCategory {
    int userClass = 0;  // bits 0..3
    int group = 0;      // bits 4..7
};
struct TrunkCategory {
    int direction = 0;  // bits 0..3
    int dialling = 0;   // bit 5: 0 tone, 1 pulse
    int transfer = 0;   // bit 4: 0 direct dial, 1 through the dispatcher
};

ExtensionCategory extensionFields(int category);
TrunkCategory trunkFields(int category);
// Category bytes to send; bits 6 and 7 of a trunk category go out as 0.
int extensionCategory(const ExtensionCategory& fields);
int trunkCategory(const TrunkCategory& fields);

// What a category cell shows.
enum class CellContent { Extension, LoopTrunk, Decimal, Empty };
CellContent categoryCellContent(int slotType, Fill fill);
// "3/2" for an extension, "5/1/1" for a loop trunk, the byte in decimal, or empty.
QString categoryCellText(CellContent content, int category);

// List indexes the selection presets from a category byte; a field beyond its list presets 0.
ExtensionCategory extensionPreset(int category);
TrunkCategory trunkPreset(int category);
int emDirectionPreset(int category);

constexpr int kUserClassListSize = 9;  // classes O and 1..7, then an empty entry
constexpr int kGroupListSize = 9;
constexpr int kDirectionListSize = 10;

// What a port is, from its number text.
enum class PortKind { Extension, LoopTrunk, Em, Unnumbered };
PortKind portKind(const QString& numberText);

// The selection registers. The category and zone grids hold 100 + cell ("100".."323"), the name
// grid cell + 1 ("1".."224"). A value just past the last cell comes back to cell 0.
struct Selection {
    int cell = -1;         // -1: no cell selected
    bool rewound = false;  // the register must be set back to the first cell
};
constexpr int kCellRegisterBase = 100;
Selection cellRegisterSelection(const QString& text);
QString cellRegisterText(int cell);
Selection nameRegisterSelection(const QString& text);
QString nameRegisterText(int cell);

}  // namespace ports
