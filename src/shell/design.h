// Screens are laid out on a design surface in twips (15 per pixel at 1024x768) and scaled to the
// screen.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <optional>

#include "shell/screen_host.h"

class QWidget;
class QLabel;
class QPushButton;
class QGroupBox;
class QLineEdit;
class QComboBox;

namespace shell {

constexpr int kTwipsPerPixel = 15;
constexpr int kDesignWidth = 15360;
constexpr int kDesignHeight = 11520;
// Child screens are designed on the client area above the status bar.
constexpr int kScreenDesignHeight = 10500;

struct Scale {
    double x = 1.0;
    double y = 1.0;
};

// Scale of a screen of the given pixel size against the design surface.
Scale scaleForScreen(int widthPx, int heightPx);

struct Twips {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

inline const QString kSongTi = QStringLiteral("宋体");
inline const QString kFangSong = QStringLiteral("仿宋_GB2312");

struct FontSpec {
    QString family = kSongTi;
    double points = 10.5;
    bool bold = false;
    bool underline = false;
};

// How a control looks beyond its place; unset colours keep the style's own.
struct Look {
    std::optional<QColor> back;
    std::optional<QColor> fore;
    bool border = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
};

// The layout scaling rule: left and width by the horizontal factor, top and height by the vertical.
QRect scaledRect(const Twips& design, const Scale& scale);
void scaleLayout(QWidget* widget, const Twips& design, const Scale& scale);
// Fonts follow the vertical factor.
QFont scaledFont(const FontSpec& font, const Scale& scale);
void scaleLayout(QWidget* widget, const Twips& design, const Scale& scale, const FontSpec& font);

// The design area of a full screen: the client area above the status bar.
constexpr Twips kScreenArea{0, 0, kDesignWidth, kScreenDesignHeight};

// Names, titles, places and colours a screen's widget. The widget paints its own back colour
// (a styled background), so the colour is what shows behind the controls. Without a font the
// widget keeps the one it inherits; an empty title leaves the window title unset.
void setUpScreen(QWidget* screen, Screen id, const QString& title, const Scale& scale,
                 const std::optional<FontSpec>& font, const QColor& back,
                 const Twips& area = kScreenArea);

// Maps the Chinese face names used by the screens onto installed fonts.
void installFontSubstitutions();
// Makes the application's style the platform's own without pictures for window title bars, which
// the console never shows; call before the first widget is made.
void installConsoleStyle();

// Name of element i of a control array: "Command1_17".
QString arrayName(const QString& array, int index);

// Colours live in properties and a generated style sheet, so that the drawn pixel is the colour.
void setBackColour(QWidget* widget, const QColor& colour);
QColor backColour(const QWidget* widget);
void setForeColour(QWidget* widget, const QColor& colour);
QColor foreColour(const QWidget* widget);
void setLook(QWidget* widget, const Look& look);

// Sets the visible text and the matching accessible name.
void setCaption(QLabel* label, const QString& text);
void setCaption(QPushButton* button, const QString& text);

QLabel* addLabel(QWidget* parent, const QString& name, const QString& text, const Twips& at,
                 const Scale& scale, const FontSpec& font, const Look& look = {});
// The same for a label of a kind of its own, already made with its parent.
QLabel* setUpLabel(QLabel* label, const QString& name, const QString& text, const Twips& at,
                   const Scale& scale, const FontSpec& font, const Look& look = {});
QPushButton* addButton(QWidget* parent, const QString& name, const QString& text, const Twips& at,
                       const Scale& scale, const FontSpec& font, std::optional<QColor> back = {});
// A frame with a caption; its children are placed relative to it.
QGroupBox* addFrame(QWidget* parent, const QString& name, const QString& caption, const Twips& at,
                    const Scale& scale, const FontSpec& font, const QColor& screenBack);
QLineEdit* addTextBox(QWidget* parent, const QString& name, const Twips& at, const Scale& scale,
                      const FontSpec& font, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
// A drop-down list of fixed entries (not editable).
QComboBox* addCombo(QWidget* parent, const QString& name, const Twips& at, const Scale& scale,
                    const FontSpec& font);
// A plain panel (picture box) with a back colour.
QWidget* addPanel(QWidget* parent, const QString& name, const Twips& at, const Scale& scale,
                  std::optional<QColor> back, bool border = false);

}  // namespace shell
