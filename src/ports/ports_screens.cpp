#include "ports_screens.h"

namespace ports {

void registerScreens(shell::ScreenRegistry& /*registry*/, shell::ConsoleContext& /*context*/) {}

}  // namespace ports
