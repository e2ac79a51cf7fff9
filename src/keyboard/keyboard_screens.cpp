#include "keyboard_screens.h"

namespace keyboard {

void registerScreens(shell::ScreenRegistry& /*registry*/, shell::ConsoleContext& /*context*/) {}

}  // namespace keyboard
