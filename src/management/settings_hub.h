// fomf7, the settings hub: switch password, switch clock, identification text, prefixes, and the
// way to the editors.
#pragma once

#include <QWidget>

#include "shell/console_context.h"

class QLabel;
class QLineEdit;

namespace management {

class DisplayPanel;
class PrefixPanel;

class SettingsHub final : public QWidget {
  public:
    explicit SettingsHub(shell::ConsoleContext& context, QWidget* parent = nullptr);

    DisplayPanel* displayPanel() const { return displayPanel_; }

  private:
    void buildButtonRow();
    void buildPasswordPanel();
    void buildClockPanel();
    void buildIdentPanel();
    void openEditor(shell::Screen screen);
    void openPrefixes();
    void openDisplay();
    // Hides the panels that share the middle of the screen.
    void hidePanels();
    void openPassword();
    void sendPassword();
    void hidePasswordPanel();
    void setClock();
    void sendIdentText();
    void leave();
    void escapePressed();

    shell::ConsoleContext& context_;
    PrefixPanel* prefixPanel_ = nullptr;
    DisplayPanel* displayPanel_ = nullptr;
    QWidget* passwordPanel_ = nullptr;
    QWidget* clockPanel_ = nullptr;
    QWidget* identPanel_ = nullptr;
    QLineEdit* passwordBox_ = nullptr;
    QLabel* clockLabel_ = nullptr;
    QLineEdit* identBox_ = nullptr;
    QLabel* identStatus_ = nullptr;
};

}  // namespace management
