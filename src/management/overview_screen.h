// fomf3, the system overview: the console's own port, keyboard and ring settings, and the door to
// management.
#pragma once

#include <QWidget>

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
    void buildInstallLine();
    void choosePort(int portNo);
    void chooseKeyboard(int keyboardNo);
    void chooseRing(int ringNo);
    void appendDigit(int digit);
    void removeLastCharacter();
    void checkEntry();
    void leave();

    shell::ConsoleContext& context_;
    QLabel* portLabel_ = nullptr;
    QLabel* keyboardLabel_ = nullptr;
    QLabel* ringLabel_ = nullptr;
    QLineEdit* entry_ = nullptr;
};

}  // namespace management
