// The dispatch keyboard kb1: 80 port keys on six pages, function keys, call display, legend and
// system buttons.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>

#include "key_display.h"
#include "keyboard_screens.h"
#include "quick_entry/key_map.h"
#include "quick_entry/port_finder.h"
#include "quick_entry/quick_entry_bar.h"
#include "quick_entry/quick_entry_model.h"
#include "shell/console_context.h"
#include "waiting_calls.h"

class QKeyEvent;
class QLabel;
class QPushButton;

namespace quick_entry {
class KeyMapOverlay;
}  // namespace quick_entry

namespace keyboard {

class KeyOutlines;

// Whether a key press can reach the switch now: the port is open and heartbeats arrive (the status
// bar reads "通信正常").
bool linkUp(shell::ConsoleContext& context);

class KeyboardScreen final : public QWidget, private KeyboardView {
    Q_OBJECT
  public:
    static constexpr int kDisplayTickMs = 100;

    explicit KeyboardScreen(shell::ConsoleContext& context, KeyboardServices services = {},
                            QWidget* parent = nullptr);
    ~KeyboardScreen() override;

    // The 100 ms display tick (Timer1). Without a time it reads the clock, and only when a call
    // line is shown, so that an idle tick stays as cheap as before.
    void displayTick();
    void displayTick(const QDateTime& now);
    // Runs the display tick once the current burst of applied frames is over.
    void refreshSoon();
    const KeyboardModel& model() const { return model_; }

    quick_entry::QuickEntryBar* quickEntry() const { return bar_; }
    const quick_entry::QuickEntryModel& quickEntryModel() const { return entryModel_; }
    KeyOutlines* outlines() const { return outlines_; }
    const WaitingCallWatch& waitingCalls() const { return *waiting_; }
    // What a key of the key map does; the shortcuts call it.
    void perform(const quick_entry::KeyBinding& binding);
    // Gives the quick entry the focus unless another entry has it.
    void focusQuickEntry();

    // A widget with this property true keeps the focus from the quick entry (the missed-call list
    // while the dispatcher works in it, the key map).
    static constexpr const char* kKeepsFocusProperty = "keepsFocus";
    // The property on each port key holding its caption with the carriage return kept.
    static constexpr const char* kCaptionProperty = "keyCaption";

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Typing while a key has the focus goes to the quick entry.
    void keyPressEvent(QKeyEvent* event) override;
    // Returns the focus to the quick entry after a click on this screen, and hands it the keys it
    // answers to when one of this screen's buttons has the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildQuickEntry();
    void buildShortcuts();
    void watchClicksAndKeys();
    static bool typesIntoQuickEntry(const QKeyEvent& event);
    void placeQuickEntry();
    // The host's area the screens' windows lie in, if any.
    QWidget* screensArea() const;
    void selectPage(int page);
    void quickEntryChanged(const QString& text);
    void quickEntryStep(int delta);
    void quickEntryEnter();
    void showMatches();
    void refreshOutlines();
    void updateMissedButton();
    // The ground of a call-display line that is not blinking.
    shell::Role lineBack(int line) const;
    void tickWaitingCalls(const QDateTime& now);
    bool linkUp() const;
    bool alarmShown() const;
    void showMissedCallList();
    void toggleKeyMap();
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

    // Captions drawn close and keys as high as their row allows at a larger text size; plain
    // buttons at 100 %.
    void followTextSize();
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
    QPushButton* missedButton_ = nullptr;
    QTimer timer_;
    bool refreshQueued_ = false;
    bool returnQueued_ = false;
    KeyboardModel model_;

    KeyboardServices services_;
    std::unique_ptr<WaitingCallWatch> ownWaiting_;
    WaitingCallWatch* waiting_;
    quick_entry::PortDirectory directory_;
    quick_entry::QuickEntryModel entryModel_;
    // Lives on the host's ground beside this screen, so it is deleted with the screen by hand.
    QPointer<quick_entry::QuickEntryBar> bar_;
    KeyOutlines* outlines_ = nullptr;
    // Set while the captions are drawn close.
    QObject* captions_ = nullptr;
    int shownTextSize_ = 100;
    quick_entry::KeyMapOverlay* keyMap_ = nullptr;
    int missedRevision_ = -1;
    std::array<bool, switchlink::kVisibleCallDisplayLines> lineBlinkShown_{};
    std::array<bool, switchlink::kVisibleCallDisplayLines> lineAlarm_{};
    QVector<int> blinkingKeys_;
};

}  // namespace keyboard
