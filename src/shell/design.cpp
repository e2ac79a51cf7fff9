#include "design.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QVariant>
#include <cmath>

namespace shell {

namespace {

const char* const kBackProperty = "backColour";
const char* const kForeProperty = "foreColour";
const char* const kBorderProperty = "singleBorder";

QString cssColour(const QColor& c) { return c.name(QColor::HexRgb); }

// Rebuilds the widget's style sheet from its colour properties.
void restyle(QWidget* w) {
    const QVariant back = w->property(kBackProperty);
    const QVariant fore = w->property(kForeProperty);
    const bool border = w->property(kBorderProperty).toBool();
    const bool isButton = qobject_cast<QPushButton*>(w) != nullptr;
    QString body;
    if (back.isValid())
        body += QStringLiteral("background-color: %1;").arg(cssColour(back.value<QColor>()));
    if (fore.isValid()) body += QStringLiteral("color: %1;").arg(cssColour(fore.value<QColor>()));
    if (isButton) {
        // Without a border of its own the style paints a gradient over the colour.
        body += QStringLiteral("border: 2px outset #808080;");
        w->setStyleSheet(
            QStringLiteral("QPushButton{%1} QPushButton:pressed{border-style: inset;}").arg(body));
        return;
    }
    if (border) body += QStringLiteral("border: 1px solid #000000;");
    // Selected by name, so that a panel's colours do not spill onto the controls inside it.
    // Style sheets spell a namespaced class "ns--Class".
    const QString type = QString::fromLatin1(w->metaObject()->className())
                             .replace(QLatin1String("::"), QLatin1String("--"));
    w->setStyleSheet(QStringLiteral("%1#%2{%3}").arg(type, w->objectName(), body));
}

void place(QWidget* w, const QString& name, const Twips& at, const Scale& scale,
           const FontSpec& font) {
    w->setObjectName(name);
    scaleLayout(w, at, scale, font);
}

}  // namespace

Scale scaleForScreen(int widthPx, int heightPx) {
    return {static_cast<double>(widthPx) * kTwipsPerPixel / kDesignWidth,
            static_cast<double>(heightPx) * kTwipsPerPixel / kDesignHeight};
}

QRect scaledRect(const Twips& d, const Scale& s) {
    auto px = [](double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); };
    return {px(d.left * s.x), px(d.top * s.y), px(d.width * s.x), px(d.height * s.y)};
}

void scaleLayout(QWidget* widget, const Twips& design, const Scale& scale) {
    widget->setGeometry(scaledRect(design, scale));
}

QFont scaledFont(const FontSpec& font, const Scale& scale) {
    QFont result(font.family);
    result.setPointSizeF(font.points * scale.y);
    result.setBold(font.bold);
    result.setUnderline(font.underline);
    return result;
}

void scaleLayout(QWidget* widget, const Twips& design, const Scale& scale, const FontSpec& font) {
    scaleLayout(widget, design, scale);
    widget->setFont(scaledFont(font, scale));
}

void setUpScreen(QWidget* screen, Screen id, const QString& title, const Scale& scale,
                 const std::optional<FontSpec>& font, const QColor& back, const Twips& area) {
    screen->setObjectName(screenName(id));
    if (!title.isEmpty()) screen->setWindowTitle(title);
    screen->setAttribute(Qt::WA_StyledBackground, true);
    if (font)
        scaleLayout(screen, area, scale, *font);
    else
        scaleLayout(screen, area, scale);
    setBackColour(screen, back);
}

namespace {

// Every screen sits in a frameless child window, whose title bar and window menu are never shown,
// and the console has no title bars of its own (docks, frames drawn by Qt). Yet each child window
// asks for the title bar's pictures when it is made, and the first picture read loads every image
// format plugin: before the keyboard's first frame.
class ConsoleStyle final : public QProxyStyle {
  public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (which >= SP_TitleBarMenuButton && which <= SP_TitleBarContextHelpButton) return {};
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

}  // namespace

void installConsoleStyle() { QApplication::setStyle(new ConsoleStyle); }

void installFontSubstitutions() {
    QFont::insertSubstitution(kSongTi, QStringLiteral("Noto Serif CJK SC"));
    QFont::insertSubstitutions(kFangSong,
                               {QStringLiteral("AR PL UKai CN"), QStringLiteral("AR PL UKai TW"),
                                QStringLiteral("Noto Serif CJK SC")});
}

QString arrayName(const QString& array, int index) {
    return array + QLatin1Char('_') + QString::number(index);
}

void setBackColour(QWidget* widget, const QColor& colour) {
    if (widget->property(kBackProperty).value<QColor>() == colour) return;
    widget->setProperty(kBackProperty, colour);
    restyle(widget);
}

QColor backColour(const QWidget* widget) { return widget->property(kBackProperty).value<QColor>(); }

void setForeColour(QWidget* widget, const QColor& colour) {
    if (widget->property(kForeProperty).value<QColor>() == colour) return;
    widget->setProperty(kForeProperty, colour);
    restyle(widget);
}

QColor foreColour(const QWidget* widget) { return widget->property(kForeProperty).value<QColor>(); }

void setLook(QWidget* widget, const Look& look) {
    if (look.back) widget->setProperty(kBackProperty, *look.back);
    if (look.fore) widget->setProperty(kForeProperty, *look.fore);
    widget->setProperty(kBorderProperty, look.border);
    restyle(widget);
    if (auto* label = qobject_cast<QLabel*>(widget)) label->setAlignment(look.align);
}

void setCaption(QLabel* label, const QString& text) {
    if (label->text() == text) return;
    label->setText(text);
    label->setAccessibleName(text);
}

void setCaption(QPushButton* button, const QString& text) {
    if (button->text() == text) return;
    button->setText(text);
    button->setAccessibleName(text);
}

QLabel* addLabel(QWidget* parent, const QString& name, const QString& text, const Twips& at,
                 const Scale& scale, const FontSpec& font, const Look& look) {
    return setUpLabel(new QLabel(parent), name, text, at, scale, font, look);
}

QLabel* setUpLabel(QLabel* label, const QString& name, const QString& text, const Twips& at,
                   const Scale& scale, const FontSpec& font, const Look& look) {
    place(label, name, at, scale, font);
    setLook(label, look);
    setCaption(label, text);
    return label;
}

QPushButton* addButton(QWidget* parent, const QString& name, const QString& text, const Twips& at,
                       const Scale& scale, const FontSpec& font, std::optional<QColor> back) {
    auto* button = new QPushButton(parent);
    place(button, name, at, scale, font);
    button->setFocusPolicy(Qt::TabFocus);
    setLook(button, Look{back, {}, false, {}});
    setCaption(button, text);
    return button;
}

QGroupBox* addFrame(QWidget* parent, const QString& name, const QString& caption, const Twips& at,
                    const Scale& scale, const FontSpec& font, const QColor& screenBack) {
    auto* frame = new QGroupBox(caption, parent);
    place(frame, name, at, scale, font);
    frame->setAccessibleName(caption);
    frame->setStyleSheet(
        QStringLiteral("QGroupBox{background-color:%1; color:#FFFFFF; border:1px solid #C0C0C0;"
                       " margin-top:0px;} QGroupBox::title{subcontrol-origin: padding;"
                       " left:6px; top:-2px; padding:0 2px; background-color:%1;}")
            .arg(cssColour(screenBack)));
    return frame;
}

QLineEdit* addTextBox(QWidget* parent, const QString& name, const Twips& at, const Scale& scale,
                      const FontSpec& font, Qt::Alignment align) {
    auto* box = new QLineEdit(parent);
    place(box, name, at, scale, font);
    box->setAlignment(align);
    return box;
}

QComboBox* addCombo(QWidget* parent, const QString& name, const Twips& at, const Scale& scale,
                    const FontSpec& font) {
    auto* combo = new QComboBox(parent);
    place(combo, name, at, scale, font);
    // A fixed list: typed text would show one choice while another is used.
    combo->setEditable(false);
    return combo;
}

QWidget* addPanel(QWidget* parent, const QString& name, const Twips& at, const Scale& scale,
                  std::optional<QColor> back, bool border) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    scaleLayout(panel, at, scale);
    panel->setAttribute(Qt::WA_StyledBackground, true);
    setLook(panel, Look{back, {}, border, {}});
    return panel;
}

}  // namespace shell
