#include "keyboard_screens.h"

#include "keyboard_screen.h"
#include "missed_call_screen.h"

namespace keyboard {

void registerScreens(shell::ScreenRegistry& registry, shell::ConsoleContext& context) {
    registry.registerScreen(shell::Screen::Keyboard,
                            [&context] { return new KeyboardScreen(context); });
    registry.registerScreen(shell::Screen::MissedCalls,
                            [&context] { return new MissedCallScreen(context); });
}

}  // namespace keyboard
