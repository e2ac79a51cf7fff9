// Registers this subsystem's screens (fomf6) with the main window.
#pragma once

#include "call_record_screen.h"
#include "shell/console_context.h"

namespace records {

// The call record screen with the real printer, message boxes and file system.
void registerScreens(shell::ScreenRegistry& registry, shell::ConsoleContext& context);
void registerScreens(shell::ScreenRegistry& registry, shell::ConsoleContext& context,
                     CallRecordTools tools);

}  // namespace records
