// Registers this subsystem's screens (fomf6) with the main window.
#pragma once

#include "shell/console_context.h"

namespace records {

void registerScreens(shell::ScreenRegistry& registry, shell::ConsoleContext& context);

}  // namespace records
