// fomf3, the system overview: the console's own port, keyboard and ring settings, and the door to
// management.
#pragma once

#include <QWidget>
#include <functional>

#include "access_check.h"
#include "shell/console_context.h"

class QLabel;
class QLineEdit;

namespace management {

// Asks for the archive to write or to read; empty when the user declined.
struct BackupFileChoosers {
    std::function<QString()> saveFile;
    std::function<QString()> openFile;
};

class OverviewScreen final : public QWidget {
  public:
    explicit OverviewScreen(shell::ConsoleContext& context, QWidget* parent = nullptr);
    // Unset choosers ask with the system's file dialogs.
    void setBackupChoosers(BackupFileChoosers choosers) { backupChoosers_ = std::move(choosers); }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void buildColumns();
    void buildPinPad();
    void buildInstallLine();
    void choosePort(int portNo);
    void chooseKeyboard(int keyboardNo);
    void chooseRing(int ringNo);
    void appendDigit(int digit);
    void removeLastCharacter();
    void checkEntry();
    void journalAccess(AccessOutcome outcome);
    void leave();
    void buildBackupButtons();
    // The backup buttons ask for the same password as the way into system management.
    bool managementAllowed();
    void saveBackup();
    void restoreFromBackup();

    shell::ConsoleContext& context_;
    QLabel* portLabel_ = nullptr;
    QLabel* keyboardLabel_ = nullptr;
    QLabel* ringLabel_ = nullptr;
    QLineEdit* entry_ = nullptr;
    QLabel* backupMessage_ = nullptr;
    BackupFileChoosers backupChoosers_;
};

}  // namespace management
