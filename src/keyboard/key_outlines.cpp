#include "key_outlines.h"

#include <QPainter>

#include "shell/design.h"

namespace keyboard {

namespace {

// The outline is drawn just outside the key, so that its caption stays readable.
QRect around(const QRect& key) {
    const int m = KeyOutlines::kPenWidth;
    return key.adjusted(-m, -m, m, m);
}

// What an outline covers: the band around the key and the dashed line just inside its edge.
QRegion ring(const QRect& key) {
    constexpr int kInside = 6;
    return QRegion(around(key)) - QRegion(key.adjusted(kInside, kInside, -kInside, -kInside));
}

}  // namespace

KeyOutlines::KeyOutlines(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("KeyOutlines"));
    setAccessibleName(QStringLiteral("按键标记"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void KeyOutlines::setOutlines(const QVector<KeyOutline>& outlines) {
    if (outlines == outlines_) return;
    // Only the rings are repainted, not the keys inside them.
    QRegion dirty;
    for (const KeyOutline& o : outlines_) dirty += ring(o.key);
    for (const KeyOutline& o : outlines) dirty += ring(o.key);
    outlines_ = outlines;
    update(dirty);
}

void KeyOutlines::paintEvent(QPaintEvent*) {
    if (outlines_.isEmpty()) return;
    QPainter p(this);
    const QColor match = shell::colour(this, shell::Role::MatchOutline);
    const int half = kPenWidth / 2;
    for (const KeyOutline& o : outlines_) {
        const QRect r = around(o.key).adjusted(half, half, -half - 1, -half - 1);
        switch (o.kind) {
            case OutlineKind::Match:
                p.setPen(QPen(match, kPenWidth));
                p.drawRect(r);
                break;
            case OutlineKind::Selected:
                // A double ring: the match colour outside, black inside the key's edge.
                p.setPen(QPen(match, kPenWidth));
                p.drawRect(r);
                p.setPen(QPen(shell::colour(this, shell::Role::SelectedOutline), 2, Qt::DashLine));
                p.drawRect(o.key.adjusted(2, 2, -3, -3));
                break;
            case OutlineKind::Waiting:
                p.setPen(QPen(shell::colour(this, shell::Role::WaitingOutline), kPenWidth));
                p.drawRect(r);
                break;
        }
    }
}

}  // namespace keyboard
