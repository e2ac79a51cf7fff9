// fomf9: gives each port a name of up to five characters, stored in the name file and sent to the
// switch.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "shell/console_context.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace ports {

class PortGrid;
class NameImportDialog;

// Asks for the file to write or read; empty when the user declined.
struct NameFileChoosers {
    std::function<QString()> saveFile;
    std::function<QString()> openFile;
};

class NameEditor : public QWidget {
    Q_OBJECT
  public:
    explicit NameEditor(shell::ConsoleContext& context, QWidget* parent = nullptr);

    // The selection register: the selected cell + 1. Setting a different text runs the
    // selection step.
    const QString& lubie() const { return lubie_; }
    void setLubie(const QString& text);

    PortGrid& grid() { return *grid_; }
    // Unset choosers ask with the system's file dialogs.
    void setFileChoosers(NameFileChoosers choosers) { choosers_ = std::move(choosers); }
    // The preview of the last import, while it is open.
    NameImportDialog* importDialog() const;

  private:
    void buildBar();
    void fillPage();
    void selectCell(int cell);
    void selectionStep();
    void showPortNumber();
    void turnPage();
    void confirm();
    void goBack();
    void exportNames();
    void importNames();
    void reloadNames();

    shell::ConsoleContext& context_;
    PortGrid* grid_ = nullptr;
    QString lubie_;
    QLabel* title_ = nullptr;
    QLabel* portNumber_ = nullptr;  // lubie1
    QLabel* message_ = nullptr;     // tishi
    QLineEdit* nameBox_ = nullptr;  // mingcheng
    QPushButton* paging_ = nullptr;
    NameFileChoosers choosers_;
    QPointer<NameImportDialog> import_;
};

}  // namespace ports
