// The keys every screen and dialog answers the same way: Esc backs out, Enter confirms, and the
// control with the keyboard focus carries a mark a person can see.
#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLineEdit;

namespace shell {

// Esc anywhere on the screen (or dialog) presses its leave button, unless the control with the
// focus uses Esc itself (an open drop-down list closes first).
void leaveOnEscape(QWidget* screen, QAbstractButton* leave);

// Enter in the box presses the button beside it, as a click would.
void pressOnEnter(QLineEdit* box, QAbstractButton* button);

// Makes a drop-down list that has an accessible name read by that name, with its entry as its
// value (by default Qt on Linux reads a drop-down list by its entry alone). Call once, before the
// first drop-down list is shown.
void nameDropDownLists();

// Whether Enter or Return on this widget should press it: a push button that does not already
// answer Enter itself (as the default buttons of a dialog do).
bool pressesOnEnter(const QWidget* widget);

// A ring around the control that has the keyboard focus, on the ground just outside it, each of
// its pixels black or white, whichever stands out more against the pixel it covers. One for the
// whole program: it follows the focus from window to window (the ring itself is a child of the
// focused control's window, named "focusMark", and goes with that window).
class FocusMark final : public QObject {
  public:
    static constexpr int kGap = 1;    // pixels between the control and the ring
    static constexpr int kWidth = 3;  // thickness of the ring

    FocusMark();
    // The ring's colour over the ground colour: the dark or the light one (black and white in
    // the standard scheme; the scheme's FocusDark and FocusLight).
    static QColor markColour(const QColor& ground, const QColor& dark = Qt::black,
                             const QColor& light = Qt::white);
    // The ring's picture over the ground it will cover: each pixel markColour of the one below.
    static QImage ringOver(const QImage& ground, const QColor& dark = Qt::black,
                           const QColor& light = Qt::white);
    QWidget* target() const { return target_; }
    // Draws the ring again over what now lies under it (a new scheme drawn around the control).
    void refresh() { place(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void follow(QWidget* focused);
    void place();

    QPointer<QWidget> target_;
    QPointer<QWidget> ring_;
};

}  // namespace shell
