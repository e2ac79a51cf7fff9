/*
 * Passes requests raised by incoming frames on to the sound player, settings, call recorder and
 * callbacks.
 */
#include "console_effects.h"

namespace shell {

void ConsoleEffects::stopSound() { sound_.stopSound(platform::kStopSound); }

void ConsoleEffects::missedCallAdded() {
    // Calling an empty std::function would throw, so nothing happens until a presenter is set.
    if (presentMissedCalls_) presentMissedCalls_();
}

void ConsoleEffects::missedCallRecorded(int port, const QString& text, bool alarm) {
    if (recordMissedCall_) recordMissedCall_(port, text, alarm);
}

void ConsoleEffects::numberingDigitsReceived(int tenThousands, int thousands, int hundreds) {
    settings_.writeNumberingDigits(tenThousands, thousands, hundreds);
}

void ConsoleEffects::callStartReplacesUnwrittenCall(int port) {
    // Needs the old start time still in place, since recordCall reads and then clears it.
    recorder_.recordCall(port, clock_.now());
}

}  // namespace shell
