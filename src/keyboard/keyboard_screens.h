// Registers this subsystem's screens (kb1 and fomf5) with the main window.
#pragma once

#include "shell/console_context.h"

namespace keyboard {

void registerScreens(shell::ScreenRegistry& registry, shell::ConsoleContext& context);

}  // namespace keyboard
