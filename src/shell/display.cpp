/*
 * Carries the chosen scheme and text size into the application's palette and font, then tells the
 * following widgets. Both setters store the new value, restyle Qt's own controls and only then
 * emit changed, so a listener already finds the new state. Palette and font are worked out from
 * copies saved at the first change, not from the last result. Loading goes through the same
 * setters, so stored values take the same path as a live choice.
 */
#include "display.h"

#include <QApplication>
#include <algorithm>

#include "store/install_settings.h"

namespace shell {

namespace {

QColor qt(look::Rgb rgb) { return QColor::fromRgb(rgb); }

QPalette paletteOf(const look::WidgetColours& c, const QPalette& base) {
    QPalette p = base;
    const auto both = [&p](QPalette::ColorRole role, look::Rgb rgb) {
        p.setColor(QPalette::Active, role, qt(rgb));
        p.setColor(QPalette::Inactive, role, qt(rgb));
        p.setColor(QPalette::Disabled, role, qt(rgb));
    };
    both(QPalette::Window, c.window);
    both(QPalette::WindowText, c.windowText);
    both(QPalette::Base, c.base);
    both(QPalette::AlternateBase, c.alternateBase);
    both(QPalette::Text, c.text);
    both(QPalette::Button, c.button);
    both(QPalette::ButtonText, c.buttonText);
    both(QPalette::Highlight, c.highlight);
    both(QPalette::HighlightedText, c.highlightedText);
    both(QPalette::PlaceholderText, c.placeholderText);
    both(QPalette::ToolTipBase, c.base);
    both(QPalette::ToolTipText, c.text);
    both(QPalette::Light, c.light);
    both(QPalette::Midlight, c.mid);
    both(QPalette::Mid, c.mid);
    both(QPalette::Dark, c.dark);
    both(QPalette::Shadow, c.dark);
    both(QPalette::BrightText, c.windowText);
    // Must follow the calls above, which also fill the disabled group with the normal text
    // colours.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, qt(c.disabledText));
    return p;
}

}  // namespace

Display::Display(QObject* parent) : QObject(parent) {}

Display::~Display() {
    // The application may already be gone, or be one without widgets; then there is nothing to
    // give back.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (systemPalette_) QApplication::setPalette(*systemPalette_);
    if (systemFont_) QApplication::setFont(*systemFont_);
}

void Display::setScheme(look::SchemeId scheme) {
    if (scheme == scheme_) return;
    scheme_ = scheme;
    applyToQtControls();
    emit changed(false);
}

bool Display::setTextSize(int percent) {
    if (std::find(look::kTextSizes.begin(), look::kTextSizes.end(), percent) ==
        look::kTextSizes.end())
        return false;
    // The size in use counts as accepted, so false only ever means a size not offered.
    if (percent == textSize_) return true;
    textSize_ = percent;
    applyToQtControls();
    emit changed(true);
    return true;
}

void Display::applyToQtControls() {
    // Only a change touches the application: the standard look at 100 % leaves it as it starts.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    // Saved once: after 150 %, a 10 point font saved again would make 200 % give 30 points instead
    // of 20.
    if (!systemPalette_) systemPalette_ = QApplication::palette();
    if (!systemFont_) systemFont_ = QApplication::font();
    const look::WidgetColours& widgets = colours().widgets;
    QApplication::setPalette(widgets.own ? paletteOf(widgets, *systemPalette_) : *systemPalette_);
    QFont font = *systemFont_;
    if (textSize_ != 100) {
        // A font sized in pixels reports -1 points, so its pixel size is scaled: 13 at 125 % gives
        // 16.25, rounded to 16.
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * textFactor());
        else
            font.setPixelSize(qRound(font.pixelSize() * textFactor()));
    }
    QApplication::setFont(font);
}

void loadDisplay(Display& display, const store::InstallSettings& install) {
    // On a display still at its defaults, standard values change nothing and emit nothing; two
    // differing values emit changed twice.
    display.setScheme(
        look::schemeFromText(install.displayScheme()).value_or(look::SchemeId::Standard));
    display.setTextSize(look::textSizeFromText(install.displayTextSize()).value_or(100));
}

bool saveDisplay(const Display& display, store::InstallSettings& install) {
    return install.setDisplay(look::schemeKey(display.scheme()), display.textSize());
}

}  // namespace shell
