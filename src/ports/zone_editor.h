// fomf1: assigns ports to one of eight zones; reached only by the zone service code.
#pragma once

#include <QWidget>
#include <optional>

#include "port_grid.h"
#include "shell/console_context.h"

class QLabel;
class QComboBox;
class QPushButton;

namespace ports {

class ZoneEditor : public QWidget {
    Q_OBJECT
  public:
    explicit ZoneEditor(shell::ConsoleContext& context, QWidget* parent = nullptr);

    // The selection register: 100 + the selected cell. Setting a different text runs the
    // selection step.
    const QString& lushu() const { return lushu_->text(); }
    void setLushu(const QString& text) { lushu_->setText(text); }

    PortGrid& grid() { return *grid_; }

  private:
    void buildBar();
    void showSelected(int cell);
    void turnPage();
    void confirm();
    void leave();

    shell::ConsoleContext& context_;
    PortGrid* grid_ = nullptr;
    std::optional<CellRegister> lushu_;
    QLabel* title_ = nullptr;
    QLabel* lubie_ = nullptr;
    QComboBox* zoneList_ = nullptr;  // Combo1
    QPushButton* paging_ = nullptr;  // Command4
};

}  // namespace ports
