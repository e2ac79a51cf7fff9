// fomf9: gives each port a name of up to five characters, stored in the name file and sent to the
// switch.
#pragma once

#include <QWidget>

#include "shell/console_context.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace ports {

class PortGrid;

class NameEditor : public QWidget {
    Q_OBJECT
  public:
    explicit NameEditor(shell::ConsoleContext& context, QWidget* parent = nullptr);

    // The selection register: the selected cell + 1. Setting a different text runs the
    // selection step.
    const QString& lubie() const { return lubie_; }
    void setLubie(const QString& text);

    PortGrid& grid() { return *grid_; }

  private:
    void buildBar();
    void fillPage();
    void selectCell(int cell);
    void selectionStep();
    void showPortNumber();
    void turnPage();
    void confirm();
    void goBack();

    shell::ConsoleContext& context_;
    PortGrid* grid_ = nullptr;
    QString lubie_;
    QLabel* title_ = nullptr;
    QLabel* portNumber_ = nullptr;  // lubie1
    QLabel* message_ = nullptr;     // tishi
    QLineEdit* nameBox_ = nullptr;  // mingcheng
    QPushButton* paging_ = nullptr;
};

}  // namespace ports
