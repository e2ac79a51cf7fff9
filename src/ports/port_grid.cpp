/*
 * Builds the port cells and column headers as labels on a screen and turns clicks on them into
 * cell numbers. A click leaves the grid as cellClicked; a screen can answer by setting the text of
 * a CellRegister, which lights the named cell and calls the screen back. Selecting through the
 * register keeps its text and the lit cell in step. Free functions serve paging and the drop-down
 * lists.
 */
#include "port_grid.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace ports {

namespace {

const char* const kCellIndexProperty = "gridCell";

// The text is the one the cell's ground brings, so that it follows the highlight.
shell::Look cellLook() { return {shell::Role::CellBack, {}, true, Qt::AlignCenter}; }

}  // namespace

// Each position is start plus index times pitch: left 2636 with pitch 720 puts column 3 at 4796.
// Fonts and header sizes keep their defaults, and headers stays true, so the caller fills those
// in.
GridGeometry regularGeometry(int left, int columnPitch, std::array<int, kGridBands> bandTop,
                             int rowPitch, int cellWidth, int cellHeight) {
    GridGeometry g;
    for (int k = 0; k < kBandColumns; ++k) g.columnLeft[k] = left + k * columnPitch;
    for (int band = 0; band < kGridBands; ++band)
        for (int r = 0; r < kCircuitsPerSlot; ++r) g.rowTop[band][r] = bandTop[band] + r * rowPitch;
    g.cellWidth = cellWidth;
    g.cellHeight = cellHeight;
    return g;
}

PortGrid::PortGrid(QWidget* screen, const GridGeometry& g, const shell::Scale& scale)
    : QObject(screen) {
    const shell::Look look = cellLook();
    for (int i = 0; i < kGridCells; ++i) {
        const CellPlace at = cellPlace(i);
        const shell::Twips place{g.columnLeft[at.column], g.rowTop[at.band][at.row], g.cellWidth,
                                 g.cellHeight};
        QLabel* label = shell::addLabel(screen, shell::arrayName(QStringLiteral("Label1"), i),
                                        QString(), place, scale, g.cellFont, look);
        // eventFilter reads this number back to tell which cell was clicked.
        label->setProperty(kCellIndexProperty, i);
        if (i == 0) cellFont_ = label->font();
        label->installEventFilter(this);
        cells_[i] = label;
    }
    // Without headers the list stays empty, so header() gives null and setHeader does nothing.
    if (!g.headers) return;
    const shell::Look headerLook{{}, g.headerFore, false, Qt::AlignCenter};
    for (int k = 0; k < kGridColumns; ++k) {
        const int band = k / kBandColumns;
        const shell::Twips place{g.columnLeft[k % kBandColumns], g.headerTop[band], g.headerWidth,
                                 g.headerHeight};
        headers_.push_back(shell::addLabel(screen, shell::arrayName(QStringLiteral("Label2"), k),
                                           QString(), place, scale, g.headerFont, headerLook));
    }
}

// The index must be a valid cell, as cells_ is not range-checked. Measuring starts from cellFont_
// each time, so shrinking never accumulates and a short text gets the full size back. With room 40
// and a text 50 wide, a 10-point font becomes 8.
void PortGrid::setCellText(int index, const QString& text) {
    QLabel* cell = cells_[index];
    shell::setCaption(cell, text);
    // A name of five characters is wider than a cell on narrow screens: such a caption gets a
    // smaller font rather than losing its last characters.
    QFont font = cellFont_;
    const int room = cell->contentsRect().width() - 2;
    const int needed = QFontMetrics(font).horizontalAdvance(text);
    if (needed > room && room > 0) font.setPointSizeF(font.pointSizeF() * room / needed);
    if (cell->font() != font) cell->setFont(font);
}

QString PortGrid::cellText(int index) const { return cells_[index]->text(); }

void PortGrid::setHeader(int column, const QString& text) {
    if (QLabel* h = headers_.value(column)) shell::setCaption(h, text);
}

void PortGrid::highlight(int cell) {
    // Only the cells whose colour changes are restyled; the rest keep their grey.
    if (highlighted_ >= 0) shell::setBackColour(cells_[highlighted_], shell::Role::CellBack);
    // A number outside the grid counts as -1, so the next call has no false cell to grey.
    highlighted_ = cell >= 0 && cell < kGridCells ? cell : -1;
    if (highlighted_ >= 0) shell::setBackColour(cells_[highlighted_], shell::Role::CellSelected);
}

// Qt sends the release to the label that was pressed even if the pointer has left it, so the
// rectangle test lets a user drag off a cell to call the click off.
bool PortGrid::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* label = qobject_cast<QLabel*>(watched);
        if (label && mouse->button() == Qt::LeftButton &&
            label->rect().contains(mouse->position().toPoint())) {
            emit cellClicked(label->property(kCellIndexProperty).toInt());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void CellRegister::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    selectionStep();
}

// The old light goes out first, so a text that names no cell leaves none lit.
void CellRegister::selectionStep() {
    const Selection selection = cellRegisterSelection(text_);
    grid_.highlight(-1);
    if (selection.cell < 0) return;
    if (selection.rewound) {
        // The nested setText runs the whole step for cell 0; returning afterwards keeps selected_
        // from being called twice.
        setText(cellRegisterText(0));
        return;
    }
    grid_.highlight(selection.cell);
    selected_(selection.cell);
}

int turnTitledPage(QLabel* title, const QString& screenTitle, QPushButton* paging) {
    // The button's caption is the paging state, so it is read before it is overwritten. The caller
    // must still give the returned page to its grid.
    const int page = pageAfterPaging(paging->text());
    shell::setCaption(title, screenTitle + pageRangeText(page));
    shell::setCaption(paging, pagingCaption(page));
    return page;
}

void makeChoiceList(QComboBox* combo, const QStringList& entries, const QString& name) {
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    combo->addItems(entries);
    // Adding items to an empty box selects the first one; this undoes that.
    combo->setCurrentIndex(-1);
    // The screen reader meets the box's line edit, not the box: it carries the box's name.
    combo->setAccessibleName(name);
    combo->lineEdit()->setAccessibleName(name);
    // textEdited fires for typing only, not for text set by the program, so picking an entry does
    // not clear itself.
    QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo,
                     [combo](const QString&) { combo->setCurrentIndex(-1); });
}

int chosenEntry(const QComboBox* combo) {
    const int index = combo->currentIndex();
    if (index < 0 || combo->currentText().isEmpty()) return -1;
    return index;
}

}  // namespace ports
