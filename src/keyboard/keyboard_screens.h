// Registers this subsystem's screens (kb1 and fomf5) with the main window.
#pragma once

#include "shell/console_context.h"

namespace missed_calls {
class MissedCallBook;
}

namespace keyboard {

class WaitingCallWatch;

// What the keyboard screens share beyond the console context; owned by the program, and outliving
// the screens.
struct KeyboardServices {
    // The missed calls kept across restarts; without it the list shows this run's calls only and
    // cannot call back.
    missed_calls::MissedCallBook* missedCalls = nullptr;
    // Waiting calls; without it kb1 keeps its own with the default time.
    WaitingCallWatch* waitingCalls = nullptr;
};

void registerScreens(shell::ScreenRegistry& registry, shell::ConsoleContext& context,
                     KeyboardServices services = {});

// Brings the missed-call list forward after a new missed call, over the keyboard only: over a
// management screen it would hide that screen's work (the call records' first columns); the
// keyboard's missed-call button counts the call until the dispatcher is back. True when shown.
bool presentMissedCalls(shell::ScreenHost& host);

}  // namespace keyboard
