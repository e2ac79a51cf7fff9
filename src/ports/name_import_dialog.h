// The preview of a names file (old → new, every problem marked) and, once confirmed, the paced
// storing and sending of the changed names with a progress bar and a cancel button.
#pragma once

#include <QDialog>
#include <QTimer>
#include <memory>

#include "name_transfer.h"
#include "shell/console_context.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace ports {

class NameImportDialog final : public QDialog {
    Q_OBJECT
  public:
    NameImportDialog(const ImportPreview& preview, shell::ConsoleContext& context,
                     QWidget* parent = nullptr);

    // The run's step, driven by the dialog's timer; tests call it directly.
    void step();
    NameImportRun* run() const { return run_.get(); }
    QTimer& pacing() { return pacing_; }

    // Escape, the close box and the cancel button: stop a running import, else close.
    void reject() override;

  signals:
    // Names were stored (some or all): the editor shows the file again.
    void namesStored();

  private:
    void confirm();
    void finish();

    shell::ConsoleContext& context_;
    ImportPreview preview_;
    std::unique_ptr<NameImportRun> run_;
    QTimer pacing_;
    QTableWidget* table_ = nullptr;
    QLabel* summary_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPlainTextEdit* unsent_ = nullptr;
    QPushButton* confirm_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace ports
