// The 224-cell port grid shared by the category, name and zone editors and the extension test.
#pragma once

#include <QFont>
#include <QObject>
#include <QVector>
#include <array>
#include <functional>

#include "grid_logic.h"
#include "shell/design.h"

class QLabel;
class QPushButton;
class QComboBox;
class QWidget;

namespace ports {

// Where a screen puts its cells and headers, in twips before scaling.
struct GridGeometry {
    std::array<int, kBandColumns> columnLeft{};
    std::array<std::array<int, kCircuitsPerSlot>, kGridBands> rowTop{};
    int cellWidth = 0;
    int cellHeight = 0;
    shell::FontSpec cellFont;
    bool headers = true;
    std::array<int, kGridBands> headerTop{};
    int headerWidth = 0;
    int headerHeight = 0;
    shell::FontSpec headerFont;
    shell::Role headerFore = shell::Role::ScreenText;
};

// Evenly spaced columns and rows, as the editors lay them out.
GridGeometry regularGeometry(int left, int columnPitch, std::array<int, kGridBands> bandTop,
                             int rowPitch, int cellWidth, int cellHeight);

class PortGrid : public QObject {
    Q_OBJECT
  public:
    // Builds the cells `Label1_0..223` (and headers `Label2_0..27`) on the screen.
    PortGrid(QWidget* screen, const GridGeometry& geometry, const shell::Scale& scale);

    QLabel* cell(int index) const { return cells_[index]; }
    QLabel* header(int column) const { return headers_.value(column); }
    void setCellText(int index, const QString& text);
    QString cellText(int index) const;
    void setHeader(int column, const QString& text);

    int page() const { return page_; }
    void setPage(int page) { page_ = page; }
    int portOf(int cell) const { return portOfCell(page_, cell); }
    int slotOf(int column) const { return slotOfColumn(page_, column); }

    // Greys every cell and lights the given one; -1 lights none.
    void highlight(int cell);
    int highlighted() const { return highlighted_; }

  signals:
    void cellClicked(int cell);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::array<QLabel*, kGridCells> cells_{};
    // The scaled font of every cell; a caption too wide for its cell is drawn smaller.
    QFont cellFont_;
    QVector<QLabel*> headers_;
    int page_ = 0;
    int highlighted_ = -1;
};

// The selection register (`lushu`) of the category and zone editors: 100 + the selected cell.
// Setting a different text runs the selection step: no cell is lit, then the cell the text names
// is lit and handed to `selected`; a text past the page's cells rewinds the register to cell 0.
class CellRegister {
  public:
    CellRegister(PortGrid& grid, std::function<void(int cell)> selected)
        : grid_(grid), selected_(std::move(selected)) {}

    const QString& text() const { return text_; }
    void setText(const QString& text);

  private:
    void selectionStep();

    PortGrid& grid_;
    std::function<void(int cell)> selected_;
    QString text_;
};

// Turns a grid screen to the page after the one its paging button names: the title shows the
// screen's name and the page's port range, the button the page it leads to. Returns the page.
int turnTitledPage(QLabel* title, const QString& screenTitle, QPushButton* paging);

// Fills a drop-down list whose typed text is thrown away at once, so that only an entry chosen
// from the list counts; nothing is chosen afterwards.
// name: what a screen reader calls the box.
void makeChoiceList(QComboBox* combo, const QStringList& entries, const QString& name);
// The chosen entry's index, or -1 when none is chosen or its text is empty.
int chosenEntry(const QComboBox* combo);

}  // namespace ports
