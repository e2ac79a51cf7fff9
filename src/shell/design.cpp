#include "design.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QVariant>
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

#include "display.h"

namespace shell {

namespace {

using look::Mark;
using look::Rgb;

const char* const kBackProperty = "backRole";
const char* const kForeProperty = "foreRole";
const char* const kBorderProperty = "singleBorder";
const char* const kFrameProperty = "frameBack";
const char* const kDisplayProperty = "display";
const char* const kRulesProperty = "styleRules";
const char* const kFitterProperty = "fitsText";
const char* const kMarkPainterProperty = "paintsMark";
const char* const kMarkSideProperty = "markSide";
// Where the layout rule placed the widget, kept so that a new text size can place it again.
const char* const kDesignProperty = "designTwips";
const char* const kFontProperty = "designFont";
const char* const kScaleProperty = "designScale";

QString cssColour(const QColor& c) { return c.name(QColor::HexRgb); }

std::optional<Role> roleProperty(const QWidget* w, const char* name) {
    const QVariant v = w->property(name);
    if (!v.isValid()) return std::nullopt;
    return static_cast<Role>(v.toInt());
}

// What a role the scheme leaves to the style stands for in the system palette.
QPalette::ColorRole paletteRole(Role role) {
    switch (role) {
        case Role::EntryBack:
            return QPalette::Base;
        case Role::EntryChosenBack:
            return QPalette::Highlight;
        case Role::EntryChosenText:
            return QPalette::HighlightedText;
        default:
            return QPalette::Text;
    }
}

QColor resolved(const look::Scheme& scheme, Role role) {
    const Rgb c = scheme.colour(role);
    if (c == look::kStyleOwn) return QApplication::palette().color(paletteRole(role));
    return QColor::fromRgb(c);
}

// The mark the widget carries: its ground's, else its text's.
Mark markShown(const QWidget* w) {
    const look::Scheme& scheme = schemeOf(w);
    const std::optional<Role> back = roleProperty(w, kBackProperty);
    if (back && scheme.paint(*back).mark != Mark::None) return scheme.paint(*back).mark;
    const std::optional<Role> fore = roleProperty(w, kForeProperty);
    return fore ? scheme.paint(*fore).mark : Mark::None;
}

constexpr int kSmallestMark = 6;

// Small beside the text it goes with, so that the caption stays readable.
int markSide(const QWidget* w) {
    return std::clamp(std::min(w->fontMetrics().height() / 2, w->height() / 2), kSmallestMark, 14);
}

// The side of the mark a label carries before its text: smaller, down to the smallest still told
// apart, where the text would not fit beside it whole.
int labelMarkSide(const QLabel* label) {
    int side = markSide(label);
    const QStringList lines = label->text().split(QLatin1Char('\n'));
    int text = 0;
    for (const QString& line : lines) text = std::max(text, label->fontMetrics().horizontalAdvance(line));
    const int room = label->width() - 2 * label->frameWidth() -
                     (label->property(kBorderProperty).toBool() ? 2 : 0);
    while (side > kSmallestMark && side + 4 + text > room) --side;
    return side;
}

// Paints a widget's mark over what the widget itself paints.
class MarkPainter final : public QObject {
  public:
    explicit MarkPainter(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || painting_) return false;
        auto* w = static_cast<QWidget*>(watched);
        const Mark mark = markShown(w);
        if (mark == Mark::None) return false;
        // The widget paints first, through the filters again (which let it pass), then the mark.
        painting_ = true;
        QCoreApplication::sendEvent(w, event);
        painting_ = false;
        QPainter painter(w);
        const QColor ink = foreColour(w);
        // A label's text was placed beside its mark when it was styled.
        const QVariant side = w->property(kMarkSideProperty);
        drawMark(painter, w->rect(), mark,
                 ink.isValid() ? ink : w->palette().color(QPalette::WindowText),
                 side.isValid() ? side.toInt() : markSide(w));
        return true;
    }

  private:
    bool painting_ = false;
};

// Rebuilds the widget's style sheet from its roles in its scheme.
void restyle(QWidget* w) {
    const look::Scheme& scheme = schemeOf(w);
    const std::optional<Role> back = roleProperty(w, kBackProperty);
    const bool border = w->property(kBorderProperty).toBool();
    const bool isButton = qobject_cast<QPushButton*>(w) != nullptr;
    QString body;
    if (back)
        body += QStringLiteral("background-color: %1;").arg(cssColour(resolved(scheme, *back)));
    if (const QColor ink = foreColour(w); ink.isValid())
        body += QStringLiteral("color: %1;").arg(cssColour(ink));
    const Mark mark = markShown(w);
    if (mark != Mark::None && !w->property(kMarkPainterProperty).toBool()) {
        w->setProperty(kMarkPainterProperty, true);
        new MarkPainter(w);
    }
    // A label's text starts after a corner mark instead of under it.
    if (auto* label = qobject_cast<QLabel*>(w); label && mark != Mark::None &&
                                                  mark != Mark::Frame && mark != Mark::Hatch) {
        const int side = labelMarkSide(label);
        w->setProperty(kMarkSideProperty, side);
        body += QStringLiteral("padding-left: %1px;").arg(side + 4);
    } else {
        w->setProperty(kMarkSideProperty, QVariant());
    }
    if (isButton) {
        // Without a border of its own the style paints a gradient over the colour.
        body += QStringLiteral("border: 2px %1 %2;")
                    .arg(scheme.flatEdges ? QStringLiteral("solid") : QStringLiteral("outset"),
                         cssColour(resolved(scheme, Role::ButtonEdge)));
        w->setStyleSheet(
            QStringLiteral("QPushButton{%1} QPushButton:pressed{border-style: inset;}").arg(body) +
            w->property(kRulesProperty).toString());
        return;
    }
    if (border)
        body +=
            QStringLiteral("border: 1px solid %1;").arg(cssColour(resolved(scheme, Role::BoxLine)));
    // Selected by name, so that a panel's colours do not spill onto the controls inside it.
    // Style sheets spell a namespaced class "ns--Class".
    const QString type = QString::fromLatin1(w->metaObject()->className())
                             .replace(QLatin1String("::"), QLatin1String("--"));
    w->setStyleSheet(QStringLiteral("%1#%2{%3}").arg(type, w->objectName(), body) +
                     w->property(kRulesProperty).toString());
}

void styleFrame(QGroupBox* frame) {
    const look::Scheme& scheme = schemeOf(frame);
    const QString ground =
        cssColour(resolved(scheme, static_cast<Role>(frame->property(kFrameProperty).toInt())));
    frame->setStyleSheet(
        QStringLiteral("QGroupBox{background-color:%1; color:%2; border:1px solid %3;"
                       " margin-top:0px;} QGroupBox::title{subcontrol-origin: padding;"
                       " left:6px; top:-2px; padding:0 2px; background-color:%1;}")
            .arg(ground, cssColour(resolved(scheme, Role::ScreenText)),
                 cssColour(resolved(scheme, Role::FrameLine))));
}

void remember(QWidget* w, const Twips& at, const Scale& scale) {
    w->setProperty(kDesignProperty, QRect(at.left, at.top, at.width, at.height));
    w->setProperty(kScaleProperty, QPointF(scale.x, scale.y));
}

void remember(QWidget* w, const FontSpec& font) {
    w->setProperty(kFontProperty,
                   QVariantList{font.family, font.points, font.bold, font.underline});
}

bool isFollowRoot(const QWidget* w);
void fitWhenShown(QWidget* w);

void place(QWidget* w, const QString& name, const Twips& at, const Scale& scale,
           const FontSpec& font) {
    w->setObjectName(name);
    scaleLayout(w, at, scale, font);
    // A dialog's controls are fitted when the dialog is shown.
    if (scale.text != 1.0 && w->window() != w && !isFollowRoot(w->window()))
        fitWhenShown(w->window());
}

// Places a widget again for the display's text size, from where the layout rule first put it.
void replace(QWidget* w, double text) {
    const QVariant design = w->property(kDesignProperty);
    if (!design.isValid()) return;
    const QRect d = design.toRect();
    const QPointF s = w->property(kScaleProperty).toPointF();
    const Scale scale{s.x(), s.y(), text};
    const Twips at{d.x(), d.y(), d.width(), d.height()};
    const QVariantList font = w->property(kFontProperty).toList();
    if (font.size() == 4)
        scaleLayout(
            w, at, scale,
            FontSpec{font[0].toString(), font[1].toDouble(), font[2].toBool(), font[3].toBool()});
    else
        scaleLayout(w, at, scale);
}

// How much more room a control needs on each side for its text at its font, or nothing.
struct Shortfall {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool any() const { return left > 0 || top > 0 || right > 0 || bottom > 0; }
};

// Splits a shortfall of n pixels between two sides as the text keeps to them.
std::pair<int, int> split(int n, bool toFirst, bool toSecond) {
    if (n <= 0) return {0, 0};
    if (toFirst && !toSecond) return {n, 0};
    if (toSecond && !toFirst) return {0, n};
    return {(n + 1) / 2, n / 2};
}

// The least height that holds the ink of lines placed as Qt places a block of text (centred, or
// kept to the top or bottom), `margin` pixels clear of both edges; 0 for no ink.
int heightForInk(const QFontMetrics& fm, const QStringList& lines, Qt::Alignment align,
                 int margin) {
    int inkTop = INT_MAX;  // from the block's top
    int inkBottom = INT_MIN;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty()) continue;
        const QRect tight = fm.tightBoundingRect(lines[i]);
        inkTop = std::min(inkTop, i * fm.lineSpacing() + fm.ascent() + tight.top());
        inkBottom = std::max(inkBottom, i * fm.lineSpacing() + fm.ascent() + tight.bottom());
    }
    if (inkTop > inkBottom) return 0;
    const int block = fm.height() + (int(lines.size()) - 1) * fm.lineSpacing();
    for (int h = 1; h < 4000; ++h) {
        // Without a vertical alignment Qt draws from the top.
        int top = 0;
        if (align & Qt::AlignVCenter) top = (h - block) / 2;
        if (align & Qt::AlignBottom) top = h - block;
        if (top + inkTop >= margin && top + inkBottom <= h - 1 - margin) return h;
    }
    return 0;
}

int widest(const QFontMetrics& fm, const QStringList& lines) {
    int w = 0;
    // A glyph's strokes may reach past its advance (a hook at the end of a line).
    for (const QString& line : lines)
        w = std::max({w, fm.horizontalAdvance(line),
                      line.isEmpty() ? 0 : fm.tightBoundingRect(line).right() + 1});
    return w;
}

Shortfall shortfallOf(const QWidget* w) {
    const QFontMetrics fm(w->font());
    QStringList lines;
    QSize room;
    Qt::Alignment align = Qt::AlignCenter;
    // Room each control keeps around its text: borders, frames, the box's own margins.
    QSize margins;
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty() || !label->pixmap().isNull() ||
            Qt::mightBeRichText(label->text()))
            return {};
        if (label->wordWrap()) {
            // Wrapped to its width: only its height can fall short, below its text.
            const QRect wrapped =
                fm.boundingRect(QRect(0, 0, label->contentsRect().width(), 100000),
                                int(label->alignment()) | Qt::TextWordWrap, label->text());
            Shortfall s;
            s.bottom = wrapped.height() + 2 - label->contentsRect().height();
            return s.bottom > 0 ? s : Shortfall{};
        }
        lines = label->text().split(QLatin1Char('\n'));
        room = label->contentsRect().size();
        align = label->alignment();
        margins = {2, 2};
        // Inside a border a label keeps half an "x" clear on the side its text keeps to.
        if (label->indent() < 0 && label->frameWidth() > 0) {
            const int indent = fm.horizontalAdvance(QLatin1Char('x')) / 2 - label->margin();
            if (indent > 0 && !(align & (Qt::AlignRight | Qt::AlignHCenter)))
                margins.rwidth() += indent;
            if (indent > 0 && (align & Qt::AlignRight)) margins.rwidth() += indent;
            if (indent > 0 && (align & (Qt::AlignTop | Qt::AlignBottom)))
                margins.rheight() += indent;
        }
    } else if (const auto* button = qobject_cast<const QPushButton*>(w)) {
        if (button->text().isEmpty()) return {};
        lines = button->text().split(QLatin1Char('\n'));
        room = button->size();
        margins = {10, 6};
    } else if (const auto* box = qobject_cast<const QLineEdit*>(w)) {
        lines = {box->text().isEmpty() ? box->placeholderText() : box->text()};
        room = {INT_MAX / 2, box->height()};  // a box scrolls its text sideways
        margins = {0, 4};
    } else if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
        int items = 0;
        for (int i = 0; i < combo->count(); ++i)
            items = std::max(items, fm.horizontalAdvance(combo->itemText(i)));
        lines = {combo->currentText()};
        room = combo->size();
        // The arrow and the frame beside the longest entry.
        margins = {combo->width() - combo->contentsRect().width() + fm.height() + 12, 4};
        const int wide = items + margins.width() - room.width();
        const int high = fm.height() + margins.height() - room.height();
        Shortfall s;
        std::tie(s.left, s.right) = split(wide, false, true);
        std::tie(s.top, s.bottom) = split(high, false, false);
        return s;
    } else if (const auto* frame = qobject_cast<const QGroupBox*>(w)) {
        if (frame->title().isEmpty()) return {};
        Shortfall s;
        s.right = fm.horizontalAdvance(frame->title()) + 12 - frame->width();
        return s.right > 0 ? s : Shortfall{};
    } else {
        return {};
    }
    const int wide = widest(fm, lines) + margins.width() - room.width();
    const int high = heightForInk(fm, lines, align, margins.height() / 2) - room.height();
    Shortfall s;
    std::tie(s.left, s.right) =
        split(wide, bool(align & Qt::AlignRight), bool(align & Qt::AlignLeft));
    std::tie(s.top, s.bottom) =
        split(high, bool(align & Qt::AlignBottom), bool(align & Qt::AlignTop));
    return s;
}

bool isFollowRoot(const QWidget* w) { return w->property(kDisplayProperty).isValid(); }

// Where the layout rule put the widget at the design's text size (where it is, for a widget
// placed by hand).
QRect designPlace(const QWidget* w) {
    const QVariant design = w->property(kDesignProperty);
    if (!design.isValid()) return w->geometry();
    const QRect d = design.toRect();
    const QPointF s = w->property(kScaleProperty).toPointF();
    return scaledRect({d.x(), d.y(), d.width(), d.height()}, Scale{s.x(), s.y(), 1.0});
}

// Grows w into the room its shown siblings and its parent leave free, by what its text lacks.
void growIntoRoom(QWidget* w) {
    const Shortfall need = shortfallOf(w);
    if (!need.any()) return;
    const QRect r = w->geometry();
    QWidget* parent = w->parentWidget();
    int up = r.top();
    // Inside a captioned frame, nothing grows up into the caption.
    if (const auto* frame = qobject_cast<const QGroupBox*>(parent);
        frame && !frame->title().isEmpty())
        up = std::min(up, r.top() - frame->fontMetrics().height() + 2);
    int down = parent->height() - 1 - r.bottom();
    int left = r.left();
    int right = parent->width() - 1 - r.right();
    // A scrolling list or text below or above gives up rows of its own, down to a few.
    QWidget* yieldsAbove = nullptr;
    QWidget* yieldsBelow = nullptr;
    for (QWidget* other : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // A control of the design hidden for now (a row of a list not yet filled) keeps its room.
        if (other == w || other->isWindow() ||
            (!other->isVisibleTo(parent) && !other->property(kDesignProperty).isValid()))
            continue;
        const QRect o = other->geometry();
        // Controls laid over each other by design (a title across a frame's edge) stay so; rows
        // that share their edge line (a pixel or two over each other) are neighbours still.
        const QRect both = designPlace(other).intersected(designPlace(w));
        if (both.width() > 2 && both.height() > 2) continue;
        const bool besideAcross = o.left() <= r.right() && o.right() >= r.left();
        const bool besideDown = o.top() <= r.bottom() && o.bottom() >= r.top();
        const int spare = qobject_cast<QAbstractScrollArea*>(other)
                              ? std::max(0, o.height() - 5 * other->fontMetrics().height())
                              : 0;
        // A pixel stays between two controls.
        // A neighbour sharing an edge line lies on the side it reaches past.
        const bool above = o.top() < r.top() && o.bottom() < r.bottom();
        const bool below = o.top() > r.top() && o.bottom() > r.bottom();
        const bool before = o.left() < r.left() && o.right() < r.right();
        const bool after = o.left() > r.left() && o.right() > r.right();
        // Rows (or columns) of like controls share the gap between them: each grows into its half,
        // so that they keep one height and one size of text.
        const QRect mine = designPlace(w);
        const QRect theirs = designPlace(other);
        const bool alike = other->metaObject() == w->metaObject();
        const auto share = [](int gap, bool shared) { return shared ? (gap + 2) / 2 - 1 : gap; };
        const bool rows = alike && theirs.height() == mine.height();
        const bool columns = alike && theirs.width() == mine.width();
        if (besideAcross && above) {
            up = std::min(up, share(r.top() - o.bottom() - 2, rows && !spare) + spare);
            if (spare > 0) yieldsAbove = other;
        }
        if (besideAcross && below) {
            down = std::min(down, share(o.top() - r.bottom() - 2, rows && !spare) + spare);
            if (spare > 0) yieldsBelow = other;
        }
        if (besideDown && before) left = std::min(left, share(r.left() - o.right() - 2, columns));
        if (besideDown && after) right = std::min(right, share(o.left() - r.right() - 2, columns));
    }
    // What one side cannot take, the other takes as far as it has room.
    const auto take = [](int wanted, int free, int otherWanted, int otherFree) {
        return std::clamp(wanted + std::max(0, otherWanted - otherFree), 0, std::max(0, free));
    };
    const int t = take(need.top, up, need.bottom, down);
    const int b = take(need.bottom, down, need.top, up);
    const int l = take(need.left, left, need.right, right);
    const int rr = take(need.right, right, need.left, left);
    const QRect grown = r.adjusted(-l, -t, rr, b);
    w->setGeometry(grown);
    if (yieldsBelow && yieldsBelow->y() <= grown.bottom() + 1) {
        const QRect o = yieldsBelow->geometry();
        yieldsBelow->setGeometry(o.adjusted(0, grown.bottom() + 2 - o.top(), 0, 0));
    }
    if (yieldsAbove && yieldsAbove->geometry().bottom() >= grown.top() - 1) {
        const QRect o = yieldsAbove->geometry();
        yieldsAbove->setGeometry(o.adjusted(0, 0, 0, grown.top() - 2 - o.bottom()));
    }
    // Hemmed in (a grid's headers between its rows): the text grows only as far as it fits,
    // never smaller than the design's own size.
    const QVariantList design = w->property(kFontProperty).toList();
    const QPointF scale = w->property(kScaleProperty).toPointF();
    if (design.size() != 4 || !shortfallOf(w).any()) return;
    const double smallest = design[1].toDouble() * scale.y();
    QFont font = w->font();
    while (font.pointSizeF() * 0.95 >= smallest && shortfallOf(w).any()) {
        font.setPointSizeF(font.pointSizeF() * 0.95);
        w->setFont(font);
    }
}

// Fits the text of a screen or window to its room each time it is shown at a larger text size
// (its controls exist by then, and were placed for the text size in use).
class TextFitter final : public QObject {
  public:
    explicit TextFitter(QWidget* w) : QObject(w) { w->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* w = static_cast<QWidget*>(watched);
            const Display* display = displayOf(w);
            if (display && display->textSize() != 100) fitTextToRoom(w);
        }
        return false;
    }
};

void fitWhenShown(QWidget* w) {
    // Marked on the widget: the helpers have no meta-object of their own for findChild to tell.
    if (w->property(kFitterProperty).toBool()) return;
    w->setProperty(kFitterProperty, true);
    new TextFitter(w);
}

void applyTo(QWidget* w, std::optional<double> text) {
    // Placed first: a mark's room beside a label's text follows the label's font and width.
    if (text) replace(w, *text);
    if (w->property(kBackProperty).isValid() || w->property(kForeProperty).isValid() ||
        w->property(kBorderProperty).isValid())
        restyle(w);
    if (auto* frame = qobject_cast<QGroupBox*>(w);
        frame && frame->property(kFrameProperty).isValid())
        styleFrame(frame);
    w->update();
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
    remember(widget, design, scale);
    widget->setGeometry(scaledRect(design, scale));
}

QFont scaledFont(const FontSpec& font, const Scale& scale) {
    QFont result(font.family);
    result.setPointSizeF(font.points * scale.y * scale.text);
    result.setBold(font.bold);
    result.setUnderline(font.underline);
    return result;
}

void scaleLayout(QWidget* widget, const Twips& design, const Scale& scale, const FontSpec& font) {
    scaleLayout(widget, design, scale);
    remember(widget, font);
    widget->setFont(scaledFont(font, scale));
}

void setUpScreen(QWidget* screen, Screen id, const QString& title, const Scale& scale,
                 const std::optional<FontSpec>& font, Role back, Display& display,
                 const Twips& area) {
    screen->setObjectName(screenName(id));
    if (!title.isEmpty()) screen->setWindowTitle(title);
    screen->setAttribute(Qt::WA_StyledBackground, true);
    followDisplay(screen, display);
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

void setBackColour(QWidget* widget, Role role) {
    if (roleProperty(widget, kBackProperty) == role) return;
    widget->setProperty(kBackProperty, static_cast<int>(role));
    restyle(widget);
}

void setForeColour(QWidget* widget, Role role) {
    if (roleProperty(widget, kForeProperty) == role) return;
    widget->setProperty(kForeProperty, static_cast<int>(role));
    restyle(widget);
}

std::optional<Role> backRole(const QWidget* widget) { return roleProperty(widget, kBackProperty); }
std::optional<Role> foreRole(const QWidget* widget) { return roleProperty(widget, kForeProperty); }

QColor backColour(const QWidget* widget) {
    const std::optional<Role> role = backRole(widget);
    return role ? resolved(schemeOf(widget), *role) : QColor();
}

QColor foreColour(const QWidget* widget) {
    const look::Scheme& scheme = schemeOf(widget);
    const std::optional<Role> back = backRole(widget);
    const bool groundHasText = back && scheme.paint(*back).text != look::kStyleOwn;
    if (groundHasText && scheme.paint(*back).ownsText)
        return QColor::fromRgb(scheme.paint(*back).text);
    if (const std::optional<Role> role = foreRole(widget)) return resolved(scheme, *role);
    if (groundHasText) return QColor::fromRgb(scheme.paint(*back).text);
    return QColor();
}

void setLook(QWidget* widget, const Look& look) {
    if (look.back) widget->setProperty(kBackProperty, static_cast<int>(*look.back));
    if (look.fore) widget->setProperty(kForeProperty, static_cast<int>(*look.fore));
    widget->setProperty(kBorderProperty, look.border);
    restyle(widget);
    if (auto* label = qobject_cast<QLabel*>(widget)) label->setAlignment(look.align);
}

void addStyleRule(QWidget* widget, const QString& rule) {
    const QString rules = widget->property(kRulesProperty).toString() + QLatin1Char(' ') + rule;
    widget->setProperty(kRulesProperty, rules);
    if (widget->property(kBorderProperty).isValid() || widget->property(kBackProperty).isValid())
        restyle(widget);
    else
        widget->setStyleSheet(widget->styleSheet() + QLatin1Char(' ') + rule);
}

Display* displayOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(kDisplayProperty);
        if (v.isValid()) return qobject_cast<Display*>(v.value<QObject*>());
    }
    return nullptr;
}

const look::Scheme& schemeOf(const QWidget* widget) {
    const Display* display = displayOf(widget);
    return display ? display->colours() : look::scheme(look::SchemeId::Standard);
}

QColor colour(const QWidget* widget, Role role) { return resolved(schemeOf(widget), role); }

look::Mark markOf(const QWidget* widget, Role role) { return schemeOf(widget).paint(role).mark; }

void drawMark(QPainter& painter, const QRect& rect, look::Mark mark, const QColor& colour,
              int side) {
    if (mark == Mark::None) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect.left() + 2, rect.top() + 2, side, side);
    const QPointF c = box.center();
    painter.setPen(QPen(colour, 2));
    painter.setBrush(colour);
    switch (mark) {
        case Mark::Dot:
            painter.drawEllipse(box);
            break;
        case Mark::Ring:
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(box.adjusted(1, 1, -1, -1));
            break;
        case Mark::Square:
            painter.drawRect(box.adjusted(1, 1, -1, -1));
            break;
        case Mark::Triangle: {
            QPainterPath path;
            path.moveTo(c.x(), box.top());
            path.lineTo(box.right(), box.bottom());
            path.lineTo(box.left(), box.bottom());
            path.closeSubpath();
            painter.drawPath(path);
            break;
        }
        case Mark::Diamond: {
            QPainterPath path;
            path.moveTo(c.x(), box.top());
            path.lineTo(box.right(), c.y());
            path.lineTo(c.x(), box.bottom());
            path.lineTo(box.left(), c.y());
            path.closeSubpath();
            painter.drawPath(path);
            break;
        }
        case Mark::Cross:
            painter.setPen(QPen(colour, 3, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(QPointF(c.x(), box.top()), QPointF(c.x(), box.bottom()));
            painter.drawLine(QPointF(box.left(), c.y()), QPointF(box.right(), c.y()));
            break;
        case Mark::Frame:
            painter.setBrush(Qt::NoBrush);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.drawRect(rect.adjusted(2, 2, -3, -3));
            break;
        case Mark::Hatch:
            painter.setPen(Qt::NoPen);
            painter.setBrush(QBrush(colour, Qt::BDiagPattern));
            painter.drawRect(rect);
            break;
        case Mark::None:
            break;
    }
    painter.restore();
}

void followDisplay(QWidget* root, Display& display) {
    if (displayOf(root) == &display && root->property(kDisplayProperty).isValid()) return;
    root->setProperty(kDisplayProperty, QVariant::fromValue<QObject*>(&display));
    fitWhenShown(root);
    QObject::connect(&display, &Display::changed, root,
                     [root](bool textSizeChanged) { applyDisplay(root, textSizeChanged); });
}

void onDisplayChange(QWidget* widget, std::function<void()> restyle) {
    if (Display* display = displayOf(widget))
        QObject::connect(display, &Display::changed, widget, [restyle](bool) { restyle(); });
}

void applyDisplay(QWidget* root, bool textSizeChanged) {
    const Display* display = displayOf(root);
    const std::optional<double> text =
        textSizeChanged ? std::optional<double>(display ? display->textFactor() : 1.0)
                        : std::nullopt;
    // A screen inside follows on its own and is left to it.
    const std::function<void(QWidget*)> walk = [&](QWidget* w) {
        applyTo(w, text);
        for (QObject* child : w->children()) {
            auto* c = qobject_cast<QWidget*>(child);
            if (c && !c->property(kDisplayProperty).isValid()) walk(c);
        }
    };
    walk(root);
    if (text && *text != 1.0) fitTextToRoom(root);
}

namespace {

// The controls that lie in a frame: its own and those its parent lays over it, each with its place
// in the frame.
QVector<std::pair<QWidget*, QRect>> controlsIn(const QGroupBox* frame) {
    QVector<std::pair<QWidget*, QRect>> found;
    for (QWidget* c : frame->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!c->isWindow() && c->isVisibleTo(frame)) found.push_back({c, c->geometry()});
    QWidget* parent = frame->parentWidget();
    for (QWidget* c : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (c != frame && !c->isWindow() && c->isVisibleTo(parent) &&
            frame->geometry().contains(c->geometry()))
            found.push_back({c, c->geometry().translated(-frame->pos())});
    return found;
}

// Where the ink of a frame's caption lies, in the frame.
QRect captionInk(const QGroupBox* frame) {
    QStyleOptionGroupBox option;
    option.initFrom(frame);
    option.text = frame->title();
    option.lineWidth = 1;
    option.textAlignment = frame->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect title = frame->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                       QStyle::SC_GroupBoxLabel, frame);
    const QFontMetrics fm(frame->font());
    const QRect tight = fm.tightBoundingRect(frame->title());
    const int baseline = title.top() + (title.height() - fm.height()) / 2 + fm.ascent();
    return QRect(title.left(), baseline + tight.top(), fm.horizontalAdvance(frame->title()),
                 tight.height());
}

// How many pixels the ink of a frame's caption reaches into the first control under it.
int captionOverlap(const QGroupBox* frame) {
    const QRect ink = captionInk(frame);
    int below = frame->height();
    for (const auto& [c, r] : controlsIn(frame))
        if (r.right() >= ink.left() && r.left() <= ink.right() && r.bottom() > ink.bottom())
            below = std::min(below, r.top());
    return ink.bottom() + 1 - below;
}

// A frame's caption is drawn across the frame's top, above the controls in it. Where it grew too
// tall for that band, the frame grows up into free room above it, then the controls in it move
// down into the room left below them, and only then the caption gets smaller, never below the
// design's own size.
void fitCaption(QGroupBox* frame) {
    const QVariantList design = frame->property(kFontProperty).toList();
    if (frame->title().isEmpty() || design.size() != 4 || !frame->parentWidget()) return;
    int overlap = captionOverlap(frame);
    if (overlap <= 0) return;

    QWidget* parent = frame->parentWidget();
    const QRect f = frame->geometry();
    int above = f.top();
    for (QWidget* other : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (other == frame || other->isWindow() || !other->isVisibleTo(parent)) continue;
        const QRect o = other->geometry();
        const QRect both = designPlace(other).intersected(designPlace(frame));
        if ((both.width() > 2 && both.height() > 2) || f.contains(o)) continue;
        if (o.left() <= f.right() && o.right() >= f.left() && o.bottom() < f.bottom())
            above = std::min(above, f.top() - o.bottom() - 2);
    }
    if (const int up = std::clamp(overlap, 0, std::max(0, above)); up > 0) {
        frame->setGeometry(f.adjusted(0, -up, 0, 0));
        // Its own controls stay where they were on the screen.
        for (QWidget* c : frame->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!c->isWindow()) c->move(c->pos() + QPoint(0, up));
        overlap -= up;
    }

    if (overlap > 0) {
        // The controls under the caption move down as far as all of them can (the frame's line
        // and a pixel stay below each), the others in the frame with them as far as each can.
        const QVector<std::pair<QWidget*, QRect>> inside = controlsIn(frame);
        const QRect title(captionInk(frame).left(), 0, captionInk(frame).width(), frame->height());
        const auto room = [&](const QRect& r) { return frame->height() - 3 - r.bottom(); };
        int below = overlap;
        for (const auto& [c, r] : inside)
            if (r.right() >= title.left() && r.left() <= title.right())
                below = std::min(below, room(r));
        if (below > 0) {
            for (const auto& [c, r] : inside)
                c->move(c->pos() + QPoint(0, std::clamp(room(r), 0, below)));
            overlap -= below;
        }
    }

    const double smallest = design[1].toDouble() * frame->property(kScaleProperty).toPointF().y();
    QFont font = frame->font();
    while (font.pointSizeF() * 0.95 >= smallest && captionOverlap(frame) > 0) {
        font.setPointSizeF(font.pointSizeF() * 0.95);
        // The controls inside have fonts of their own, which this leaves alone.
        frame->setFont(font);
    }
}

}  // namespace

void fitTextToRoom(QWidget* root) {
    // Captions last: they take the room the controls under them leave.
    QVector<QGroupBox*> frames;
    const std::function<void(QWidget*)> walk = [&](QWidget* parent) {
        for (QWidget* w : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (w->isWindow() || isFollowRoot(w)) continue;
            if (auto* frame = qobject_cast<QGroupBox*>(w)) frames.push_back(frame);
            if (w->property(kDesignProperty).isValid()) growIntoRoom(w);
            walk(w);
        }
    };
    walk(root);
    for (QGroupBox* frame : frames) fitCaption(frame);
}

int compactTextHeight(const QFont& font, const QStringList& lines) {
    const QFontMetrics fm(font);
    const int gap = std::max(2, fm.height() / 10);
    int height = 0;
    for (const QString& line : lines)
        if (!line.isEmpty()) height += fm.tightBoundingRect(line).height() + (height > 0 ? gap : 0);
    return height;
}

void drawCompactText(QPainter& painter, const QRect& rect, const QFont& font,
                     const QStringList& lines, const QColor& colour) {
    const QFontMetrics fm(font);
    const int gap = std::max(2, fm.height() / 10);
    int y = rect.top() + (rect.height() - compactTextHeight(font, lines)) / 2;
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    for (const QString& line : lines) {
        if (line.isEmpty()) continue;
        const QRect tight = fm.tightBoundingRect(line);
        const int x = rect.left() + (rect.width() - fm.horizontalAdvance(line)) / 2;
        painter.drawText(x, y - tight.top(), line);
        y += tight.height() + gap;
    }
    painter.restore();
}

bool textSizeFits(const Scale& scale) {
    // Two lines of a long name and its number, inside a key's border of 2 px, one pixel between
    // rows.
    const QFont font = scaledFont({kSongTi, 10.5}, scale);
    const QStringList caption = {QStringLiteral("调度室值班"), QStringLiteral("8000")};
    const QRect key = scaledRect({0, 0, kKeyWidthTwips, kKeyRowPitchTwips}, scale);
    return compactTextHeight(font, caption) + 2 * 3 <= key.height() - 1 &&
           QFontMetrics(font).horizontalAdvance(caption[0]) + 2 * 3 <= key.width();
}

namespace {

// A text that changes at a larger text size may need more room than its control had.
void refit(QWidget* w) {
    if (!w->parentWidget() || !w->property(kDesignProperty).isValid()) return;
    // Before it is first shown its neighbours may not exist yet: it is fitted with them on show.
    if (!w->isVisible()) return;
    const Display* display = displayOf(w);
    if (display && display->textSize() != 100) growIntoRoom(w);
}

}  // namespace

void setCaption(QLabel* label, const QString& text) {
    if (label->text() == text) return;
    label->setText(text);
    label->setAccessibleName(text);
    // Its mark makes room for the text it now shows.
    if (label->property(kMarkSideProperty).isValid()) restyle(label);
    refit(label);
}

void setCaption(QPushButton* button, const QString& text) {
    if (button->text() == text) return;
    button->setText(text);
    button->setAccessibleName(text);
    refit(button);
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
                       const Scale& scale, const FontSpec& font, std::optional<Role> back) {
    auto* button = new QPushButton(parent);
    place(button, name, at, scale, font);
    button->setFocusPolicy(Qt::TabFocus);
    setLook(button, Look{back, {}, false, {}});
    setCaption(button, text);
    return button;
}

QGroupBox* addFrame(QWidget* parent, const QString& name, const QString& caption, const Twips& at,
                    const Scale& scale, const FontSpec& font, Role screenBack) {
    auto* frame = new QGroupBox(caption, parent);
    place(frame, name, at, scale, font);
    frame->setAccessibleName(caption);
    frame->setProperty(kFrameProperty, static_cast<int>(screenBack));
    styleFrame(frame);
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
                  std::optional<Role> back, bool border) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    scaleLayout(panel, at, scale);
    panel->setAttribute(Qt::WA_StyledBackground, true);
    setLook(panel, Look{back, {}, border, {}});
    return panel;
}

}  // namespace shell
