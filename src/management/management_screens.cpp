/*
 * Tells the registry how to build two screens, each by a factory called with the parent widget.
 */
#include "management_screens.h"

#include "overview_screen.h"
#include "settings_hub.h"

namespace management {

// The factories keep a reference to the context, which must outlive them.
void registerScreens(shell::ScreenRegistry& registry, shell::ConsoleContext& context) {
    registry.registerScreen(shell::Screen::Overview,
                            [&context](QWidget* parent) { return new OverviewScreen(context, parent); });
    registry.registerScreen(shell::Screen::SettingsHub,
                            [&context](QWidget* parent) { return new SettingsHub(context, parent); });
}

}  // namespace management
