// fomf3, the system overview: the console's own port, keyboard and ring settings, and the door to
// management.
#pragma once

#include <QWidget>

#include "access_check.h"
#include "shell/console_context.h"

class QLabel;
class QLineEdit;

namespace management {

class OverviewScreen final : public QWidget {
  public:
    explicit OverviewScreen(shell::ConsoleContext& context, QWidget* parent = nullptr);

  private:
    void buildColumns();
    void buildPinPad();
    void choosePort(int portNo);
    void chooseKeyboard(int keyboardNo);
    void chooseRing(int ringNo);
    void appendDigit(int digit);
    void removeLastCharacter();
    void checkEntry();
    void journalAccess(AccessOutcome outcome);
    void leave();

    shell::ConsoleContext& context_;
    QLabel* portLabel_ = nullptr;
    QLabel* keyboardLabel_ = nullptr;
    QLabel* ringLabel_ = nullptr;
    QLineEdit* entry_ = nullptr;
};

}  // namespace management
