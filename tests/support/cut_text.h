// Finds text that a widget draws cut: the ink of its text, placed as the widget places it, reaches
// beyond the room the widget gives it (by the font's metrics, so for any scheme and text size). For
// every label, button, entry box, drop-down list and frame caption.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTextDocument>
#include <QVector>
#include <QWidget>
#include <functional>

namespace testing_support {

struct CutText {
    QString widget;  // the screen's object name / the widget's
    QString text;
    QRect ink;   // where the text's ink lies, in the widget
    QRect room;  // where the widget lets it lie
};

// Where the ink of lines of text lies when the block of lines is placed in room with the given
// alignment, as Qt's labels and buttons place it.
inline QRect inkOf(const QFontMetrics& fm, const QStringList& lines, const QRect& room,
                   Qt::Alignment align) {
    const int block = fm.height() + (int(lines.size()) - 1) * fm.lineSpacing();
    // Without a vertical alignment Qt draws from the top, without a horizontal one from the left.
    int top = room.top();
    if (align & Qt::AlignVCenter) top = room.top() + (room.height() - block) / 2;
    if (align & Qt::AlignBottom) top = room.bottom() + 1 - block;
    int inkTop = INT_MAX;
    int inkBottom = INT_MIN;
    int widest = 0;
    // A glyph's strokes may reach past its advance (a hook at the end of a line).
    int overhang = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty()) continue;
        const QRect tight = fm.tightBoundingRect(lines[i]);
        const int baseline = top + i * fm.lineSpacing() + fm.ascent();
        inkTop = qMin(inkTop, baseline + tight.top());
        inkBottom = qMax(inkBottom, baseline + tight.bottom());
        widest = qMax(widest, fm.horizontalAdvance(lines[i]));
        overhang = qMax(overhang, tight.right() + 1 - fm.horizontalAdvance(lines[i]));
    }
    if (inkTop > inkBottom) return {};
    int left = room.left();
    if (align & Qt::AlignHCenter) left = room.left() + (room.width() - widest) / 2;
    if (align & Qt::AlignRight) left = room.right() + 1 - widest;
    return QRect(left, inkTop, widest + overhang, inkBottom - inkTop + 1);
}

// Where the style draws a frame's caption, in the frame.
inline QRect titleRect(const QGroupBox* frame) {
    QStyleOptionGroupBox option;
    option.initFrom(frame);
    option.text = frame->title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = frame->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (frame->isFlat()) option.features |= QStyleOptionFrame::Flat;
    return frame->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                          frame);
}

// The indent a label keeps on the sides its text keeps to: without one of its own, half an "x"
// inside a frame (a border of its style sheet too).
inline QMargins indentOf(const QLabel* label) {
    int m = label->indent();
    if (m < 0 && label->frameWidth() > 0)
        m = label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - label->margin();
    if (m <= 0) return {};
    Qt::Alignment align = label->alignment();
    if (!(align & Qt::AlignHorizontal_Mask)) align |= Qt::AlignLeft;
    return QMargins(align & Qt::AlignLeft ? m : 0, align & Qt::AlignTop ? m : 0,
                    align & Qt::AlignRight ? m : 0, align & Qt::AlignBottom ? m : 0);
}

// The text a widget shows, where its ink lies and the room for it; an empty text when it shows
// none (or shows it in a way measured elsewhere).
inline QString measure(const QWidget* w, QRect* ink, QRect* room) {
    const QFontMetrics fm(w->font());
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty() || !label->pixmap().isNull()) return {};
        const int m = label->margin();
        *room = label->contentsRect().adjusted(m, m, -m, -m);
        *room = room->adjusted(indentOf(label).left(), indentOf(label).top(),
                               -indentOf(label).right(), -indentOf(label).bottom());
        if (label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text())) {
            QTextDocument doc;
            doc.setDefaultFont(label->font());
            doc.setHtml(label->text());
            doc.setDocumentMargin(0);
            if (label->wordWrap()) doc.setTextWidth(room->width());
            *ink = QRect(room->topLeft(), doc.size().toSize());
            return doc.toPlainText();
        }
        QStringList lines = label->text().split(QLatin1Char('\n'));
        if (label->wordWrap()) {
            const QRect fitted =
                fm.boundingRect(QRect(0, 0, room->width(), 100000),
                                int(label->alignment()) | Qt::TextWordWrap, label->text());
            const int block = fitted.height();
            int top = room->top();
            if (label->alignment() & Qt::AlignVCenter) top += (room->height() - block) / 2;
            if (label->alignment() & Qt::AlignBottom) top = room->bottom() + 1 - block;
            *ink = QRect(room->left(), top, qMin(fitted.width(), room->width()), block)
                       .adjusted(0, fm.ascent() - fm.capHeight() - 2, 0, -fm.descent() + 2);
            return label->text();
        }
        *ink = inkOf(fm, lines, *room, label->alignment());
        return label->text();
    }
    if (const auto* button = qobject_cast<const QPushButton*>(w)) {
        if (button->text().isEmpty()) return {};
        // The style sheets give every button a border of 2 px and no padding.
        const int edge = w->styleSheet().contains(QLatin1String("border")) ? 2 : 4;
        *room = button->rect().adjusted(edge, edge, -edge, -edge);
        *ink = inkOf(fm, button->text().split(QLatin1Char('\n')), *room, Qt::AlignCenter);
        return button->text();
    }
    if (const auto* other = qobject_cast<const QAbstractButton*>(w)) {
        if (other->text().isEmpty()) return {};
        *room = other->rect();
        *ink = QRect(QPoint(0, 0), other->sizeHint());
        return other->text();
    }
    if (const auto* box = qobject_cast<const QLineEdit*>(w)) {
        const QString text = box->text().isEmpty() ? box->placeholderText() : box->displayText();
        if (text.isEmpty()) return {};
        // Inside the frame, the box's own margins.
        *room = box->rect().adjusted(3, 1, -3, -1);
        *ink = inkOf(fm, {text}, *room, box->alignment());
        return text;
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
        if (combo->currentText().isEmpty()) return {};
        QStyleOptionComboBox option;
        option.initFrom(combo);
        *room = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                               QStyle::SC_ComboBoxEditField, combo);
        *ink = inkOf(fm, {combo->currentText()}, *room, Qt::AlignLeft | Qt::AlignVCenter);
        return combo->currentText();
    }
    if (const auto* frame = qobject_cast<const QGroupBox*>(w)) {
        if (frame->title().isEmpty()) return {};
        // The caption is drawn in the title rect the style gives it, across the frame's top line:
        // inside the frame, and above every control that lies under it (the frame's own or one
        // laid over the frame by its parent).
        const QRect title = titleRect(frame);
        *ink = inkOf(fm, {frame->title()}, title, Qt::AlignLeft | Qt::AlignVCenter);
        int below = frame->height();
        const auto under = [&](const QRect& r) {
            if (r.right() >= ink->left() && r.left() <= ink->right() && r.bottom() > ink->top())
                below = qMin(below, r.top());
        };
        for (const QWidget* c : frame->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (c->isVisibleTo(frame) && !c->isWindow()) under(c->geometry());
        if (const QWidget* parent = frame->parentWidget())
            for (const QWidget* c :
                 parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (c != frame && c->isVisibleTo(parent) && !c->isWindow() &&
                    frame->geometry().contains(c->geometry()))
                    under(c->geometry().translated(-frame->pos()));
        *room = QRect(title.left(), 0, frame->width() - 2 - title.left(), below);
        return frame->title();
    }
    return {};
}

// Whether the widget is a control that shows a text of its own (whatever it shows now).
inline bool showsText(const QWidget* w) {
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w);
}

struct Overlap {
    QString first;
    QString second;
    QRect where;  // in their parent
};

// Every two shown sibling text controls under root where one draws over the other's text.
inline QVector<Overlap> overlappingTexts(const QWidget* root) {
    QVector<Overlap> found;
    QVector<const QWidget*> parents{root};
    for (const QWidget* w : root->findChildren<QWidget*>()) parents << w;
    for (const QWidget* parent : parents) {
        if (parent != root && !parent->isVisibleTo(root)) continue;
        // A date box's inner entry and buttons are one control.
        if (qobject_cast<const QDateEdit*>(parent) || qobject_cast<const QComboBox*>(parent))
            continue;
        QVector<const QWidget*> texts;
        for (const QWidget* c :
             parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (showsText(c) && !c->isWindow() && c->isVisibleTo(parent)) texts << c;
        // Where each draws its text's ink, in the parent; controls that touch by design (the
        // rows of a grid sharing their edge line) overlap nowhere near it.
        QVector<QRect> inks;
        for (const QWidget* c : texts) {
            QRect ink;
            QRect room;
            const bool shown = !measure(c, &ink, &room).isEmpty() && !ink.isEmpty();
            inks << (shown ? ink.intersected(c->rect()).translated(c->pos()) : QRect());
        }
        // Children are drawn in their order: a later one covers what lies under it. A panel
        // drawn behind controls laid over it by design keeps its own text clear of them.
        for (int i = 0; i < texts.size(); ++i)
            for (int j = i + 1; j < texts.size(); ++j) {
                const QRect over =
                    texts[j]->geometry().intersected(inks[i]) | inks[j].intersected(inks[i]);
                if (!over.isEmpty())
                    found.push_back({root->objectName() + QLatin1Char('/') + texts[i]->objectName(),
                                     texts[j]->objectName(), over});
            }
    }
    return found;
}

// Labels inside a border whose drawn text reaches the edge of the room inside it, seen in the
// pixels: a stroke standing out from the label's ground in the first or last column or row inside
// the border is a glyph the border cuts. The corner a mark takes is left out, and labels `framed`
// tells of (a mark drawn along their edge) are not looked at.
inline QVector<CutText> textsAtTheirEdge(QWidget* root,
                                         const std::function<bool(const QLabel*)>& framed) {
    QVector<CutText> found;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root) || label->text().trimmed().isEmpty() || framed(label) ||
            !label->pixmap().isNull() || Qt::mightBeRichText(label->text()) ||
            !label->styleSheet().contains(QLatin1String("border")))
            continue;
        const QImage image = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect inside = label->contentsRect().intersected(image.rect());
        if (inside.width() < 4 || inside.height() < 4) continue;
        QHash<QRgb, int> counts;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) ++counts[image.pixel(x, y)];
        QRgb ground = 0;
        int most = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most) std::tie(most, ground) = std::pair(it.value(), it.key());
        const auto stands = [&](int x, int y) {
            const QRgb p = image.pixel(x, y);
            return qAbs(qGray(p) - qGray(ground)) + qAbs(qRed(p) - qRed(ground)) +
                       qAbs(qBlue(p) - qBlue(ground)) >
                   200;
        };
        // Where a mark is drawn before the text: the label's own left padding, from its top.
        const int mark = label->contentsRect().left() > 2 ? label->contentsRect().left() + 2 : 0;
        // The ink found on each edge, reported as reaching a pixel past the room on that side.
        QRect ink;
        QRect room = inside.adjusted(1, 1, -1, -1);
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const bool edge = x == inside.left() || x == inside.right() ||
                                  y == inside.top() || y == inside.bottom();
                if (!edge || (x < inside.left() + mark && y < inside.top() + mark + 2)) continue;
                if (stands(x, y)) ink |= QRect(x, y, 1, 1);
            }
        if (ink.isEmpty()) continue;
        // Only the sides it touches: the ink's box is cut down to them.
        if (ink.left() > inside.left()) ink.setLeft(room.left());
        if (ink.right() < inside.right()) ink.setRight(room.right());
        if (ink.top() > inside.top()) ink.setTop(room.top());
        if (ink.bottom() < inside.bottom()) ink.setBottom(room.bottom());
        found.push_back({root->objectName() + QLatin1Char('/') + label->objectName(),
                         label->text(), ink, room});
    }
    return found;
}

// How many pixels the ink reaches past its room on its worst side across (x) and down (y).
inline QPoint excess(const CutText& cut) {
    return {qMax(cut.room.left() - cut.ink.left(), cut.ink.right() - cut.room.right()),
            qMax(cut.room.top() - cut.ink.top(), cut.ink.bottom() - cut.room.bottom())};
}

// Every shown widget under root (root too) whose text's ink reaches more than `slack` pixels past
// its room.
inline QVector<CutText> cutTexts(const QWidget* root, int slack = 0) {
    QVector<CutText> found;
    QVector<const QWidget*> all{root};
    for (const QWidget* w : root->findChildren<QWidget*>()) all << w;
    for (const QWidget* w : all) {
        if (w != root && !w->isVisibleTo(root)) continue;
        // A date box's inner entry is measured as the date box.
        if (qobject_cast<const QDateEdit*>(w->parentWidget())) continue;
        QRect ink;
        QRect room;
        const QString text = measure(w, &ink, &room);
        if (text.isEmpty() || ink.isEmpty()) continue;
        if (ink.left() < room.left() - slack || ink.right() > room.right() + slack ||
            ink.top() < room.top() - slack || ink.bottom() > room.bottom() + slack)
            found.push_back(
                {root->objectName() + QLatin1Char('/') + w->objectName(), text, ink, room});
    }
    return found;
}

}  // namespace testing_support
