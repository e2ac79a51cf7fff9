// The console's look: the display scheme and text size the dispatcher chose ([display] in
// console.ini). Every screen follows a change at once.
#pragma once

#include <QFont>
#include <QObject>
#include <QPalette>
#include <optional>

#include "look/scheme.h"

namespace store {
class InstallSettings;
}

namespace shell {

class Display final : public QObject {
    Q_OBJECT
  public:
    explicit Display(QObject* parent = nullptr);
    // Gives Qt's own controls the palette and font they had before.
    ~Display() override;

    look::SchemeId scheme() const { return scheme_; }
    // In per cent: 100, 125, 150 or 200.
    int textSize() const { return textSize_; }
    double textFactor() const { return textSize_ / 100.0; }
    const look::Scheme& colours() const { return look::scheme(scheme_); }

    // Each redraws every following screen at once; the value already in use changes nothing. A
    // text size not offered is refused (false).
    void setScheme(look::SchemeId scheme);
    bool setTextSize(int percent);

  signals:
    // After Qt's own controls (boxes, lists, message boxes) have taken the new palette and font.
    void changed(bool textSizeChanged);

  private:
    void applyToQtControls();

    look::SchemeId scheme_ = look::SchemeId::Standard;
    int textSize_ = 100;
    // What the application had before the first change, given back for the standard look.
    std::optional<QPalette> systemPalette_;
    std::optional<QFont> systemFont_;
};

// Reads [display] of console.ini: scheme (standard, night, contrast, or the names 标准, 夜间,
// 高对比度) and textSize (100, 125, 150, 200). A missing or unknown value reads as the standard
// look at 100 %.
void loadDisplay(Display& display, const store::InstallSettings& install);
// Writes both keys; false when console.ini could not be written.
bool saveDisplay(const Display& display, store::InstallSettings& install);

}  // namespace shell
