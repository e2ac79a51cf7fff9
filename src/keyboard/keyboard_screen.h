// The dispatch keyboard kb1: 80 port keys on six pages, function keys, call display, legend and
// system buttons.
#pragma once

#include <QTimer>
#include <QWidget>
#include <array>

#include "key_display.h"
#include "shell/console_context.h"

class QLabel;
class QPushButton;

namespace keyboard {

class KeyboardScreen final : public QWidget, private KeyboardView {
    Q_OBJECT
  public:
    static constexpr int kDisplayTickMs = 100;

    explicit KeyboardScreen(shell::ConsoleContext& context, QWidget* parent = nullptr);

    // The 100 ms display tick (Timer1).
    void displayTick();
    // Runs the display tick once the current burst of applied frames is over.
    void refreshSoon();
    const KeyboardModel& model() const { return model_; }

    // The property on each port key holding its caption with the carriage return kept.
    static constexpr const char* kCaptionProperty = "keyCaption";

  private:
    void buildHeader();
    void buildKeys();
    void buildPageControls();
    void buildFunctionKeys();
    void buildCallDisplay();
    void buildLegend();
    void buildSystemArea();

    void pressPortKey(int key);
    void pressFunctionKey(int key);
    void readSwitch();
    void switchRing();

    void showKeyColour(int key, Rgb colour) override;
    void showKeyCaption(int key, const QString& caption) override;
    void showPageCaption(const QString& caption) override;
    void showPageButtonColour(int page, Rgb colour) override;
    void showLamp(int key, Rgb colour) override;
    void showProgress(const QString& text) override;
    void showCallLine(int line, const QString& text, Rgb colour) override;
    void showRingButton(const QString& caption, Rgb colour) override;

    shell::ConsoleContext& context_;
    shell::Scale scale_;
    std::array<QPushButton*, kKeysPerPage> keys_{};
    std::array<QPushButton*, kPageCount> pageButtons_{};
    std::array<QPushButton*, kFunctionKeyCount> functionKeys_{};
    std::array<QLabel*, switchlink::kVisibleCallDisplayLines> callLines_{};
    QLabel* pageLabel_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    QPushButton* ringButton_ = nullptr;
    QTimer timer_;
    bool refreshQueued_ = false;
    KeyboardModel model_;
};

}  // namespace keyboard
