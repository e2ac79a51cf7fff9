// fomf8: sets the category (class and group, or trunk direction and modes) of each port.
#pragma once

#include <QWidget>
#include <array>
#include <optional>

#include "grid_logic.h"
#include "port_grid.h"
#include "shell/console_context.h"

class QLabel;
class QComboBox;
class QPushButton;

namespace ports {

class CategoryEditor : public QWidget {
    Q_OBJECT
  public:
    explicit CategoryEditor(shell::ConsoleContext& context, QWidget* parent = nullptr);

    // The selection register: 100 + the selected cell. Setting a different text runs the
    // selection step.
    const QString& lushu() const { return lushu_->text(); }
    void setLushu(const QString& text) { lushu_->setText(text); }

    PortGrid& grid() { return *grid_; }

  private:
    enum class BarMode { Extension, LoopTrunk, Em };

    void buildBar();
    void fillPage(Fill fill);
    void showSelected(int cell);
    void presetFor(int cell, int port);
    void setBarMode(BarMode mode);
    void turnPage();
    void confirmExtension();
    void confirmTrunk();
    void sendAndAdvance(int cell, int category, CellContent content);
    void goBack();

    shell::ConsoleContext& context_;
    PortGrid* grid_ = nullptr;
    std::optional<CellRegister> lushu_;
    // The category each cell shows: read from the switch, or the one last sent for the port.
    std::array<int, kGridCells> shownCategory_{};
    QLabel* title_ = nullptr;
    QLabel* lubie_ = nullptr;
    QComboBox* classList_ = nullptr;           // Combo1
    QComboBox* directionList_ = nullptr;       // Combo2
    QComboBox* diallingList_ = nullptr;        // Combo3
    QComboBox* transferList_ = nullptr;        // Combo4
    QComboBox* groupList_ = nullptr;           // Combo5
    QPushButton* extensionConfirm_ = nullptr;  // Command2
    QPushButton* trunkConfirm_ = nullptr;      // Command3
    QPushButton* paging_ = nullptr;            // Command4
};

}  // namespace ports
