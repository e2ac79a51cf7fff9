/*
 * Translates between cells, ports, slots, category bytes and the texts that stand for them,
 * without any state of its own. Cells run down a column before they move right: eight circuits to
 * a column, fourteen columns to a band, two bands to a page. A category byte is split into fields
 * as they are for display, and narrowed to the list entries for a preset. The register texts are
 * cell numbers with an offset, and reading one back also settles what happens past the last cell.
 */
#include "grid_logic.h"

namespace ports {

namespace {

constexpr int kCategoryFieldBits = 4;
constexpr int kFieldMask = 0x0F;
constexpr int kTransferBit = 0x10;
constexpr int kDiallingBit = 0x20;
constexpr int kLastUserClass = 7;
constexpr int kLastGroup = 8;
constexpr int kLastDirection = 9;

// A value beyond the list becomes 0 and is not clamped to the last entry: 12 with a last index of
// 9 gives 0.
int withinList(int value, int last) { return value >= 0 && value <= last ? value : 0; }

// The argument first is the register value of cell 0. With 100, "99" and "abc" select nothing,
// "100" is cell 0, "323" is cell 223, and "324" or more rewinds to cell 0.
Selection registerSelection(const QString& text, int first) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < first) return {};
    if (value >= first + kGridCells) return {0, true};
    return {value - first, false};
}

}  // namespace

// The pages join without a gap: cell 0 of page 1 is port 224 and its last cell port 447.
int portOfCell(int page, int cell) { return kGridCells * page + cell; }

int slotOfColumn(int page, int column) { return kGridColumns * page + column; }

int columnOfCell(int cell) { return cell / kCircuitsPerSlot; }

// Cell 130 is in column 16, circuit 2, which is band 1, column 2, row 2.
CellPlace cellPlace(int cell) {
    const int column = columnOfCell(cell);
    return {column / kBandColumns, column % kBandColumns, cell % kCircuitsPerSlot};
}

QString pageRangeText(int page) {
    const int first = kGridCells * page + 1;
    return QStringLiteral("(%1-%2门)").arg(first).arg(first + kGridCells - 1);
}

QString pagingCaption(int page) { return page == 0 ? kNextPageText : kPreviousPageText; }

// The caption serves as the page state: any text other than kNextPageText leads to page 0.
int pageAfterPaging(const QString& caption) { return caption == kNextPageText ? 1 : 0; }

QString slotHeader(int slotType, Fill fill) {
    switch (slotType) {
        case kExtensionSlot:
            return QStringLiteral("用户");
        case kLoopTrunkSlot:
            return QStringLiteral("环路");
        case kDigitalTrunkSlot:
            if (fill == Fill::Load) return QStringLiteral("DT");
            break;
        case kEmGridSlot:
            if (fill == Fill::Load) return QStringLiteral("EM");
            break;
        default:
            break;
    }
    return QStringLiteral("---");
}

// With a number base of 8000, column 2 of page 1 starts at port 240 and reads "8240".
QString nameHeader(int slotType, int numberBase, int page, int column) {
    if (slotType == kExtensionSlot)
        return QString::number(numberBase + portOfCell(page, column * kCircuitsPerSlot));
    return slotHeader(slotType, Fill::Load);
}

bool zoneColumnKeepsCells(int slotType) {
    return slotType == kExtensionSlot || slotType == kLoopTrunkSlot;
}

// Cutting to one byte first keeps the group within 0..15: 0x1A5 becomes 0xA5, class 5 and group
// 10.
ExtensionCategory extensionFields(int category) {
    const int c = category & 0xFF;
    return {c & kFieldMask, c >> kCategoryFieldBits};
}

TrunkCategory trunkFields(int category) {
    const int c = category & 0xFF;
    return {c & kFieldMask, (c & kDiallingBit) ? 1 : 0, (c & kTransferBit) ? 1 : 0};
}

// Each field is masked so that a large value cannot spill into the other. Class 7 and group 8 give
// 0x87.
int extensionCategory(const ExtensionCategory& fields) {
    return ((fields.group & kFieldMask) << kCategoryFieldBits) | (fields.userClass & kFieldMask);
}

// Direction 9 with pulse dialling and no transfer gives 0x29.
int trunkCategory(const TrunkCategory& fields) {
    return (fields.dialling ? kDiallingBit : 0) | (fields.transfer ? kTransferBit : 0) |
           (fields.direction & kFieldMask);
}

CellContent categoryCellContent(int slotType, Fill fill) {
    switch (slotType) {
        case kExtensionSlot:
            return CellContent::Extension;
        case kLoopTrunkSlot:
            return CellContent::LoopTrunk;
        case kDigitalTrunkSlot:
        case kEmGridSlot:
            return fill == Fill::Load ? CellContent::Decimal : CellContent::Empty;
        default:
            return CellContent::Empty;
    }
}

QString categoryCellText(CellContent content, int category) {
    switch (content) {
        case CellContent::Extension: {
            const ExtensionCategory f = extensionFields(category);
            return QStringLiteral("%1/%2").arg(f.userClass).arg(f.group);
        }
        case CellContent::LoopTrunk: {
            const TrunkCategory f = trunkFields(category);
            return QStringLiteral("%1/%2/%3").arg(f.direction).arg(f.dialling).arg(f.transfer);
        }
        case CellContent::Decimal:
            return QString::number(category);
        case CellContent::Empty:
            break;
    }
    return {};
}

ExtensionCategory extensionPreset(int category) {
    const ExtensionCategory f = extensionFields(category);
    return {withinList(f.userClass, kLastUserClass), withinList(f.group, kLastGroup)};
}

TrunkCategory trunkPreset(int category) {
    TrunkCategory f = trunkFields(category);
    // The other two fields are already 0 or 1, so the direction alone can leave its list.
    f.direction = withinList(f.direction, kLastDirection);
    return f;
}

int emDirectionPreset(int category) { return withinList(category, kLastDirection); }

// "8001" is an extension, "T12" a loop trunk and "EM3" an E&M port, while "8A" and "t12" count as
// unnumbered. The prefixes are case-sensitive.
PortKind portKind(const QString& numberText) {
    if (numberText.isEmpty()) return PortKind::Unnumbered;
    bool isNumber = false;
    // The value is dropped; 64 bits let long numbers pass that would overflow an int.
    numberText.toLongLong(&isNumber);
    if (isNumber) return PortKind::Extension;
    if (numberText.startsWith(u'T')) return PortKind::LoopTrunk;
    if (numberText.startsWith(QStringLiteral("EM"))) return PortKind::Em;
    return PortKind::Unnumbered;
}

Selection cellRegisterSelection(const QString& text) {
    return registerSelection(text, kCellRegisterBase);
}

// Cell 224 is allowed and gives "324", which is how a caller moves on from the last cell.
QString cellRegisterText(int cell) { return QString::number(kCellRegisterBase + cell); }

Selection nameRegisterSelection(const QString& text) { return registerSelection(text, 1); }

QString nameRegisterText(int cell) { return QString::number(cell + 1); }

}  // namespace ports
