// The text cursor stops blinking (and stays shown) once nobody has touched the keys or the mouse
// for a while, as desktops do; a key or a click sets it blinking again. A cursor that blinks all
// day redraws its box twice a second for nobody.
#pragma once

#include <QDateTime>
#include <functional>

namespace shell {

class CursorBlinkRest {
  public:
    static constexpr int kRestAfterSeconds = 10;
    // Sets the cursor's flash period for the whole program; 0 stops the blinking.
    using FlashTimeSetter = std::function<void(int ms)>;

    // normalFlashMs: the period the desktop asks for; with 0 the cursor never blinks anyway.
    CursorBlinkRest(int normalFlashMs, FlashTimeSetter setFlashTime);

    // A key or a mouse button was pressed.
    void input(const QDateTime& now);
    // Called by the supervision tick.
    void tick(const QDateTime& now);
    bool resting() const { return resting_; }

  private:
    int normalFlashMs_;
    FlashTimeSetter setFlashTime_;
    QDateTime lastInput_;
    bool resting_ = false;
};

}  // namespace shell
