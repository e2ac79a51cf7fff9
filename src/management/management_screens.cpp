#include "management_screens.h"

namespace management {

void registerScreens(shell::ScreenRegistry& /*registry*/, shell::ConsoleContext& /*context*/) {}

}  // namespace management
