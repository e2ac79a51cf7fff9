#include "management_screens.h"

#include "overview_screen.h"
#include "settings_hub.h"

namespace management {

void registerScreens(shell::ScreenRegistry& registry, shell::ConsoleContext& context) {
    registry.registerScreen(shell::Screen::Overview,
                            [&context] { return new OverviewScreen(context); });
    registry.registerScreen(shell::Screen::SettingsHub,
                            [&context] { return new SettingsHub(context); });
}

}  // namespace management
