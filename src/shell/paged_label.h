// A status label whose text, when wider than the label, is shown a part at a time, each part
// for a few seconds, so that all of it can be read; short texts stand still. Either way the
// label stays still between changes: a message left standing all day costs nothing.
#pragma once

#include <QLabel>
#include <QStringList>
#include <QTimer>

namespace shell {

class PagedLabel final : public QLabel {
    Q_OBJECT
  public:
    // Long enough to read a part twice over; on the window system's coarse clock, since a second
    // more or less does not matter.
    static constexpr int kPageMs = 3000;

    explicit PagedLabel(QWidget* parent = nullptr);

    // Splits the text again after it or the size changed, and starts at its first part.
    void updatePages();
    bool isPaging() const { return pages_.size() > 1; }
    // The parts, in order: the whole text when it fits.
    const QStringList& pages() const { return pages_; }
    int page() const { return page_; }
    // Shows the next part (after the last, the first again).
    void showNextPage();

    // The text cut into parts no wider than width in the given metrics, preferably after the
    // gap between two messages or a punctuation mark; spaces at the start of a part are left out.
    static QStringList split(const QString& text, const QFontMetrics& metrics, int width);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QTimer timer_;
    QStringList pages_;
    int page_ = 0;
};

}  // namespace shell
