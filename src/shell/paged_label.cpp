#include "paged_label.h"

#include <QPainter>
#include <QStyle>

namespace shell {

namespace {

// Where a part may end: after the gap between two messages, or a mark that closes a phrase.
bool endsPhrase(QChar c) {
    return c == QLatin1Char(' ') || c == QChar(0xFF1A) || c == QChar(0xFF0C) || c == QChar(0x3001) ||
           c == QChar(0x3002) || c == QLatin1Char(':') || c == QLatin1Char(',');
}

}  // namespace

PagedLabel::PagedLabel(QWidget* parent) : QLabel(parent) {
    timer_.setInterval(kPageMs);
    timer_.setTimerType(Qt::VeryCoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &PagedLabel::showNextPage);
}

QStringList PagedLabel::split(const QString& text, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width) return {text};
    QStringList parts;
    qsizetype start = 0;
    while (start < text.size()) {
        while (start < text.size() && text.at(start) == QLatin1Char(' ')) ++start;
        if (start == text.size()) break;
        // The longest run from start that fits; at least one character, so that a part always
        // moves on. A longer run is never narrower, so it is found by halving rather than by
        // measuring every length (a long status text of a hundred characters or more).
        qsizetype end = start + 1;
        qsizetype tooLong = text.size() + 1;
        while (tooLong - end > 1) {
            const qsizetype middle = end + (tooLong - end) / 2;
            if (metrics.horizontalAdvance(text.mid(start, middle - start)) <= width)
                end = middle;
            else
                tooLong = middle;
        }
        if (end < text.size()) {
            // Rather at the end of a phrase, when one ends in the second half of the part.
            for (qsizetype cut = end; cut > start + (end - start) / 2; --cut) {
                if (endsPhrase(text.at(cut - 1))) {
                    end = cut;
                    break;
                }
            }
        }
        parts << text.mid(start, end - start).trimmed();
        start = end;
    }
    return parts;
}

void PagedLabel::updatePages() {
    pages_ = split(text(), fontMetrics(), contentsRect().width());
    page_ = 0;
    if (isPaging() && !timer_.isActive()) timer_.start();
    if (!isPaging()) timer_.stop();
    update();
}

void PagedLabel::showNextPage() {
    if (pages_.isEmpty()) return;
    page_ = (page_ + 1) % pages_.size();
    update();
}

void PagedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    updatePages();
}

void PagedLabel::paintEvent(QPaintEvent* event) {
    if (!isPaging()) {
        QLabel::paintEvent(event);
        return;
    }
    // The part drawn as the label draws a text of its own.
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(),
                          int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), pages_.at(page_), foregroundRole());
}

}  // namespace shell
