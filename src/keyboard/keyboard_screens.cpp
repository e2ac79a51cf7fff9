/*
 * Hands the screen registry a factory for each of the two keyboard screens, and brings up the
 * missed-call list only while the keyboard is loaded.
 */
#include "keyboard_screens.h"

#include "keyboard_screen.h"
#include "missed_call_screen.h"

namespace keyboard {

void registerScreens(shell::ScreenRegistry& registry, shell::ConsoleContext& context,
                     KeyboardServices services) {
    // The services are copied because the parameter ends with this call; the context is held by
    // reference and must outlive both factories.
    registry.registerScreen(shell::Screen::Keyboard,
                            [&context, services](QWidget* parent) {
                                return new KeyboardScreen(context, services, parent);
                            });
    registry.registerScreen(shell::Screen::MissedCalls, [&context, services](QWidget* parent) {
        return new MissedCallScreen(context, services.missedCalls, parent);
    });
}

bool presentMissedCalls(shell::ScreenHost& host) {
    // Every management screen is opened with the keyboard unloaded.
    if (!host.loadedScreen(shell::Screen::Keyboard)) return false;
    host.showScreen(shell::Screen::MissedCalls);
    return true;
}

}  // namespace keyboard
