// Registers this subsystem's screens (fomf8, fomf9, fomf1 and fomf4) with the main window.
#pragma once

#include "shell/console_context.h"

namespace ports {

void registerScreens(shell::ScreenRegistry& registry, shell::ConsoleContext& context);

}  // namespace ports
