#include "records_screens.h"

namespace records {

void registerScreens(shell::ScreenRegistry& /*registry*/, shell::ConsoleContext& /*context*/) {}

}  // namespace records
