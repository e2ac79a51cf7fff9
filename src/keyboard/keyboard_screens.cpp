#include "keyboard_screens.h"

#include "keyboard_screen.h"
#include "missed_call_screen.h"

namespace keyboard {

void registerScreens(shell::ScreenRegistry& registry, shell::ConsoleContext& context,
                     KeyboardServices services) {
    registry.registerScreen(shell::Screen::Keyboard,
                            [&context, services] { return new KeyboardScreen(context, services); });
    registry.registerScreen(shell::Screen::MissedCalls, [&context, services] {
        return new MissedCallScreen(context, services.missedCalls);
    });
}

}  // namespace keyboard
