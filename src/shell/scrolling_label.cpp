#include "scrolling_label.h"

#include <QPainter>
#include <QStyle>

namespace shell {

ScrollingLabel::ScrollingLabel(QWidget* parent) : QLabel(parent) {
    timer_.setInterval(kStepMs);
    connect(&timer_, &QTimer::timeout, this, &ScrollingLabel::step);
}

int ScrollingLabel::textWidth() const { return fontMetrics().horizontalAdvance(text()); }

void ScrollingLabel::updateScrolling() {
    const bool tooWide = textWidth() > contentsRect().width();
    offset_ = 0;
    if (tooWide && !timer_.isActive()) timer_.start();
    if (!tooWide) timer_.stop();
    update();
}

void ScrollingLabel::step() {
    const int period = textWidth() + kGapPx;
    offset_ = period > 0 ? (offset_ + kStepPx) % period : 0;
    update();
}

void ScrollingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    updateScrolling();
}

void ScrollingLabel::paintEvent(QPaintEvent* event) {
    if (!timer_.isActive()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.setClipRect(area);
    const int period = textWidth() + kGapPx;
    for (int x = area.left() - offset_; x < area.right(); x += period) {
        const QRect at(x, area.top(), textWidth(), area.height());
        style()->drawItemText(&painter, at, Qt::AlignLeft | Qt::AlignVCenter, palette(),
                              isEnabled(), text(), foregroundRole());
    }
}

}  // namespace shell
