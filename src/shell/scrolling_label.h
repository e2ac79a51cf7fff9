// A status label whose text, when wider than the label, runs across it so that all of it can be
// read; short texts stand still and cost nothing.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <QTimer>

namespace shell {

class ScrollingLabel final : public QLabel {
    Q_OBJECT
  public:
    // 25 pixels a second in steps of two: easy to read, and cheap while it runs.
    static constexpr int kStepMs = 80;
    static constexpr int kStepPx = 2;
    static constexpr int kGapPx = 40;

    explicit ScrollingLabel(QWidget* parent = nullptr);

    // Starts or stops the run after the text or the size changed.
    void updateScrolling();
    bool isScrolling() const { return timer_.isActive(); }
    // One step of the run: the text moves kStepPx to the left.
    void step();
    int offset() const { return offset_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    int textWidth() const;
    // The text drawn once into a picture, which every step then only moves: a step costs a copy
    // of pixels rather than laying out and drawing the text again.
    const QPixmap& textPicture();

    QTimer timer_;
    int offset_ = 0;
    mutable QString measuredText_;
    mutable QFont measuredFont_;
    mutable int measuredWidth_ = 0;
    QPixmap picture_;
    QString pictureKey_;
};

}  // namespace shell
