// Registers this subsystem's screens (fomf3 and fomf7) with the main window.
#pragma once

#include "shell/console_context.h"

namespace management {

void registerScreens(shell::ScreenRegistry& registry, shell::ConsoleContext& context);

}  // namespace management
