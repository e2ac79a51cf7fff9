#include "cursor_blink_rest.h"

namespace shell {

CursorBlinkRest::CursorBlinkRest(int normalFlashMs, FlashTimeSetter setFlashTime)
    : normalFlashMs_(normalFlashMs), setFlashTime_(std::move(setFlashTime)) {}

void CursorBlinkRest::input(const QDateTime& now) {
    lastInput_ = now;
    if (!resting_) return;
    resting_ = false;
    setFlashTime_(normalFlashMs_);
}

void CursorBlinkRest::tick(const QDateTime& now) {
    // The start counts as the last touch.
    if (!lastInput_.isValid()) lastInput_ = now;
    if (resting_ || normalFlashMs_ <= 0) return;
    // A clock set back does not keep the cursor blinking for the hour it went back.
    if (now < lastInput_) lastInput_ = now;
    if (lastInput_.secsTo(now) < kRestAfterSeconds) return;
    resting_ = true;
    setFlashTime_(0);
}

}  // namespace shell
