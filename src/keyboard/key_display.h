// What the dispatch keyboard shows, kept in step with the switch state; widgets only draw it.
#pragma once

#include <QString>
#include <array>
#include <optional>

#include "link/switch_state.h"
#include "store/name_file.h"

namespace keyboard {

using switchlink::Rgb;

constexpr int kKeysPerPage = 80;
constexpr int kPageCount = 6;
constexpr int kFunctionKeyCount = 8;
// "系统管理" sits in the system management area; "测分机" may open the extension test.
constexpr int kSystemManagementKey = 6;
constexpr int kExtensionTestKey = 5;

constexpr Rgb kIdleKey = 0x9FADBD;
constexpr Rgb kBusyKey = 0x80FF80;
constexpr Rgb kAlarmKey = 0xFFFFFF;
constexpr Rgb kDispatcherKey = 0x80FFFF;
constexpr Rgb kListeningKey = 0xFFFF00;
constexpr Rgb kSpeakingKey = 0xFF8000;
constexpr Rgb kAskingKey = 0xFF0000;
constexpr Rgb kLampOn = 0x00FF00;
constexpr Rgb kLampOff = 0xC0C0C0;
constexpr Rgb kPageSelected = 0x00FF00;
constexpr Rgb kPageOther = 0xC0C0C0;
constexpr Rgb kFirstPageDesign = 0x9FADBD;
constexpr Rgb kRingOnColour = 0x00FF00;
constexpr Rgb kRingOffColour = 0xFF0000;
constexpr Rgb kRingDesignColour = 0xE0E0E0;
// Label text colour before the first mirror of a call-display line.
constexpr Rgb kCallLineDesignColour = 0x000000;

// Which form a key caption has: the number line or one of the state words.
enum class CaptionMode { Plain = 0, Alarm = 2, InCall = 5, LineFault = 7 };

// Back colour for a whole port state byte; nullopt where the key keeps the colour it has.
std::optional<Rgb> keyColour(int state);
// Caption form chosen by the state code (the low four bits).
CaptionMode captionMode(int state);
// Second caption line for a state word form; empty for Plain.
QString stateWord(CaptionMode mode);
// Removes leading and trailing spaces only; the line break inside a caption survives.
QString trimSpaces(const QString& text);
// Name, carriage return, second line; trimmed of spaces as a whole.
QString keyCaption(const QString& name, const QString& secondLine);

// What a function key click leads to.
enum class FunctionKeyAction { SendFrame, OpenOverview, OpenExtensionTest };
FunctionKeyAction functionKeyAction(int key, int functionKeyLamps);

inline const QString kFunctionKeyTexts[kFunctionKeyCount] = {
    QStringLiteral("调度1"),    QStringLiteral("会 议"),  QStringLiteral("发 言"),
    QStringLiteral("组 呼"),    QStringLiteral("设值班"), QStringLiteral("测分机"),
    QStringLiteral("系统管理"), QStringLiteral("调度2")};

// "第 n 页" for page index 0..5.
QString pageCaption(int page);

// Where the keyboard's drawn values go; each call is a change the model has already checked.
class KeyboardView {
  public:
    virtual ~KeyboardView() = default;
    virtual void showKeyColour(int key, Rgb colour) = 0;
    // The caption keeps its carriage return between the two lines.
    virtual void showKeyCaption(int key, const QString& caption) = 0;
    virtual void showPageCaption(const QString& caption) = 0;
    virtual void showPageButtonColour(int page, Rgb colour) = 0;
    virtual void showLamp(int key, Rgb colour) = 0;
    virtual void showProgress(const QString& text) = 0;
    virtual void showCallLine(int line, const QString& text, Rgb colour) = 0;
    virtual void showRingButton(const QString& caption, Rgb colour) = 0;
};

// The keyboard's display logic over the shared state. It remembers what it last drew, so the
// 100 ms tick writes only differences and reads a name only for a key whose caption form changes.
class KeyboardModel {
  public:
    KeyboardModel(switchlink::SwitchState& state, const store::NameFile& names, KeyboardView& view);

    // The screen's load: ring button, first page selected, fresh captions.
    void load();
    void selectPage(int page);
    // Rewrites all 80 captions of the current page in their number form.
    void refreshCaptions();
    // The display tick: colours, captions, read progress, call display, function lamps.
    void tick();

    // Flips the ring switch; true when it was turned off (the caller stops the sound).
    bool toggleRing();

    int currentPage() const { return currentPage_; }
    int portForKey(int key) const { return currentPage_ * kKeysPerPage + key; }
    bool refreshDone() const { return refreshDone_; }
    CaptionMode keyCaptionMode(int key) const { return keys_[key].mode; }
    Rgb keyBackColour(int key) const { return keys_[key].colour; }
    const QString& keyCaptionText(int key) const { return keys_[key].caption; }

  private:
    struct Key {
        Rgb colour = kIdleKey;
        QString caption;
        CaptionMode mode = CaptionMode::Plain;
    };
    struct Line {
        QString text;
        Rgb colour = kCallLineDesignColour;
    };

    void setKeyCaption(int key, CaptionMode mode);
    void setPageButton(int page, Rgb colour);
    void setRingButton(const QString& caption, Rgb colour);
    void tickColours();
    void tickCaptions();
    void tickProgress();
    void tickCallDisplay();
    void tickLamps();

    switchlink::SwitchState& state_;
    const store::NameFile& names_;
    KeyboardView& view_;

    int currentPage_ = 0;
    bool refreshDone_ = false;
    std::array<Key, kKeysPerPage> keys_{};
    // The states of the page's ports when the keys were last brought into line with them; unset
    // after anything else has written the keys.
    std::optional<std::array<int, kKeysPerPage>> keysFollow_;
    std::array<Rgb, kPageCount> pageButtons_{};
    QString pageText_;
    std::array<Rgb, kFunctionKeyCount> lamps_{};
    QString progress_;
    std::array<Line, switchlink::kVisibleCallDisplayLines> lines_{};
    QString ringCaption_;
    Rgb ringColour_ = kRingDesignColour;
};

}  // namespace keyboard
