// Screens are laid out on a design surface in twips (15 per pixel at 1024x768) and scaled to the
// screen; their colours are named roles of the display scheme the console draws in.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "look/scheme.h"
#include "shell/screen_host.h"

class QPainter;
class QWidget;
class QLabel;
class QPushButton;
class QGroupBox;
class QLineEdit;
class QComboBox;

namespace shell {

class Display;
using look::Role;

constexpr int kTwipsPerPixel = 15;
constexpr int kDesignWidth = 15360;
constexpr int kDesignHeight = 11520;
// Child screens are designed on the client area above the status bar.
constexpr int kScreenDesignHeight = 10500;

struct Scale {
    double x = 1.0;
    double y = 1.0;
    // The text size the dispatcher chose, as a factor of the design's (1.0 at 100 %).
    double text = 1.0;
};

// Scale of a screen of the given pixel size against the design surface.
Scale scaleForScreen(int widthPx, int heightPx);
// A dialog grows whole with the text: places and text together, by the text size.
inline Scale grownWhole(const Scale& scale) {
    return {scale.x * scale.text, scale.y * scale.text, 1.0};
}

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

// How a control looks beyond its place; unset colours keep the style's own (or, for the text,
// the text its ground's role brings).
struct Look {
    std::optional<Role> back;
    std::optional<Role> fore;
    bool border = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
};

// The densest text of the console: a port key's caption, two lines of 宋体 10.5 on keys 1398
// twips wide in rows 720 twips apart (the closest rows of the keyboard).
constexpr int kKeyWidthTwips = 1398;
constexpr int kKeyRowPitchTwips = 720;
// Whether every text of the console can be shown whole at this scale and text size: the key
// captions, drawn close (compactTextHeight), fit their rows and width.
bool textSizeFits(const Scale& scale);
// The height lines of text take drawn close: each line's ink, a small gap between them.
int compactTextHeight(const QFont& font, const QStringList& lines);
// Draws lines of text close, centred in rect.
void drawCompactText(QPainter& painter, const QRect& rect, const QFont& font,
                     const QStringList& lines, const QColor& colour);

// The layout scaling rule: left and width by the horizontal factor, top and height by the vertical.
QRect scaledRect(const Twips& design, const Scale& scale);
void scaleLayout(QWidget* widget, const Twips& design, const Scale& scale);
// Fonts follow the vertical factor and the chosen text size.
QFont scaledFont(const FontSpec& font, const Scale& scale);
void scaleLayout(QWidget* widget, const Twips& design, const Scale& scale, const FontSpec& font);

// The design area of a full screen: the client area above the status bar.
constexpr Twips kScreenArea{0, 0, kDesignWidth, kScreenDesignHeight};

// Names, titles, places and colours a screen's widget, and makes it follow the display: it and
// everything on it (its dialogs too) take a new scheme or text size at once. The widget paints its
// own back colour (a styled background), so the colour is what shows behind the controls. Without
// a font the widget keeps the one it inherits; an empty title leaves the window title unset.
void setUpScreen(QWidget* screen, Screen id, const QString& title, const Scale& scale,
                 const std::optional<FontSpec>& font, Role back, Display& display,
                 const Twips& area = kScreenArea);

// Maps the Chinese face names used by the screens onto installed fonts.
void installFontSubstitutions();
// Makes the application's style the platform's own without pictures for window title bars, which
// the console never shows; call before the first widget is made.
void installConsoleStyle();

// Name of element i of a control array: "Command1_17".
QString arrayName(const QString& array, int index);

// Colours are roles kept on the widget and turned into a generated style sheet in the scheme the
// widget is drawn in, so that the drawn pixel is the colour.
void setBackColour(QWidget* widget, Role role);
void setForeColour(QWidget* widget, Role role);
std::optional<Role> backRole(const QWidget* widget);
std::optional<Role> foreRole(const QWidget* widget);
// The colours the widget shows now; invalid when it names none.
QColor backColour(const QWidget* widget);
QColor foreColour(const QWidget* widget);
void setLook(QWidget* widget, const Look& look);
// A style rule of the widget's own beyond its colours, kept when the colours change.
void addStyleRule(QWidget* widget, const QString& rule);

// The display the widget follows (its own or its nearest parent's); null outside any.
Display* displayOf(const QWidget* widget);
// The scheme the widget is drawn in: its display's, else the standard one.
const look::Scheme& schemeOf(const QWidget* widget);
// A role's colour in the widget's scheme; a role the scheme leaves to the style gives the
// system palette's colour.
QColor colour(const QWidget* widget, Role role);
// The mark a state carries in the widget's scheme (none in the standard scheme).
look::Mark markOf(const QWidget* widget, Role role);
// Draws a mark in rect: a shape of the given side in the top left corner, or a frame or hatch over
// the whole, in the given colour.
void drawMark(QPainter& painter, const QRect& rect, look::Mark mark, const QColor& colour,
              int side);

// Makes the widget and everything on it follow the display (setUpScreen does this for screens;
// the main window for its status bar and dialogs).
void followDisplay(QWidget* root, Display& display);
// Runs restyle whenever the display the widget follows changes: for a control that works out
// its look itself (a style sheet of its own, a chart). Nothing happens outside a display.
void onDisplayChange(QWidget* widget, std::function<void()> restyle);
// Lets each control under root whose text no longer fits its place (a larger text size) grow
// into the free room around it: centred, or away from the side its text keeps to, never over
// another control or past its parent. Screens do this when first shown and on a new text size.
void fitTextToRoom(QWidget* root);
// Brings the widget and everything on it into the display's scheme now, and places them again
// for its text size when that changed.
void applyDisplay(QWidget* root, bool textSizeChanged);

// Sets the visible text and the matching accessible name.
void setCaption(QLabel* label, const QString& text);
void setCaption(QPushButton* button, const QString& text);

QLabel* addLabel(QWidget* parent, const QString& name, const QString& text, const Twips& at,
                 const Scale& scale, const FontSpec& font, const Look& look = {});
// The same for a label of a kind of its own, already made with its parent.
QLabel* setUpLabel(QLabel* label, const QString& name, const QString& text, const Twips& at,
                   const Scale& scale, const FontSpec& font, const Look& look = {});
QPushButton* addButton(QWidget* parent, const QString& name, const QString& text, const Twips& at,
                       const Scale& scale, const FontSpec& font, std::optional<Role> back = {});
// A frame with a caption; its children are placed relative to it.
QGroupBox* addFrame(QWidget* parent, const QString& name, const QString& caption, const Twips& at,
                    const Scale& scale, const FontSpec& font, Role screenBack);
QLineEdit* addTextBox(QWidget* parent, const QString& name, const Twips& at, const Scale& scale,
                      const FontSpec& font, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
// A drop-down list of fixed entries (not editable).
QComboBox* addCombo(QWidget* parent, const QString& name, const Twips& at, const Scale& scale,
                    const FontSpec& font);
// A plain panel (picture box) with a back colour.
QWidget* addPanel(QWidget* parent, const QString& name, const Twips& at, const Scale& scale,
                  std::optional<Role> back, bool border = false);

}  // namespace shell
