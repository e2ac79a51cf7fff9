/*
 * Runs a text too wide for its label in an endless loop to the left. updateScrolling compares the
 * text's width with the label's and starts or stops the timer; each tick moves the offset and asks
 * for a repaint. The running timer is also the flag by which painting picks the moving picture
 * over QLabel's own drawing. A resize checks the width again by itself, but a caller that changes
 * the text must call updateScrolling.
 */
#include "scrolling_label.h"

#include <QPainter>
#include <QStyle>

namespace shell {

ScrollingLabel::ScrollingLabel(QWidget* parent) : QLabel(parent) {
    timer_.setInterval(kStepMs);
    connect(&timer_, &QTimer::timeout, this, &ScrollingLabel::step);
}

int ScrollingLabel::textWidth() const {
    if (text() != measuredText_ || font() != measuredFont_) {
        measuredText_ = text();
        measuredFont_ = font();
        measuredWidth_ = fontMetrics().horizontalAdvance(measuredText_);
    }
    return measuredWidth_;
}

const QPixmap& ScrollingLabel::textPicture() {
    const QRect area = contentsRect();
    const qreal ratio = devicePixelRatioF();
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(text(), font().key())
                            .arg(area.height())
                            .arg(ratio)
                            .arg(palette().color(foregroundRole()).rgba())
                            .arg(isEnabled());
    // The key holds what the drawing depends on, so a new colour, font or screen ratio redraws the
    // picture.
    if (key == pictureKey_) return picture_;
    pictureKey_ = key;
    // Sized in device pixels: at ratio 2, a 300 by 20 text takes 600 by 40.
    picture_ = QPixmap(QSize(textWidth(), area.height()) * ratio);
    picture_.setDevicePixelRatio(ratio);
    picture_.fill(Qt::transparent);
    QPainter painter(&picture_);
    painter.setFont(font());
    style()->drawItemText(&painter, QRect(0, 0, textWidth(), area.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), text(),
                          foregroundRole());
    return picture_;
}

void ScrollingLabel::updateScrolling() {
    const bool tooWide = textWidth() > contentsRect().width();
    offset_ = 0;
    if (tooWide && !timer_.isActive()) timer_.start();
    if (!tooWide) timer_.stop();
    update();
}

void ScrollingLabel::step() {
    const int period = textWidth() + kGapPx;
    // Wraps after text plus gap: a 300 pixel text has period 340, so 338 is followed by 0.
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
    const QPixmap& picture = textPicture();
    // Copies follow one period apart, so the next enters before the first has left: at offset 200
    // they start at -200 and 140.
    for (int x = area.left() - offset_; x < area.right(); x += period)
        painter.drawPixmap(x, area.top(), picture);
}

}  // namespace shell
