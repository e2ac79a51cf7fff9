#include "ports_screens.h"

#include "category_editor.h"
#include "extension_test.h"
#include "name_editor.h"
#include "zone_editor.h"

namespace ports {

void registerScreens(shell::ScreenRegistry& registry, shell::ConsoleContext& context) {
    registry.registerScreen(shell::Screen::CategoryEditor,
                            [&context] { return new CategoryEditor(context); });
    registry.registerScreen(shell::Screen::NameEditor,
                            [&context] { return new NameEditor(context); });
    registry.registerScreen(shell::Screen::ZoneEditor,
                            [&context] { return new ZoneEditor(context); });
    registry.registerScreen(shell::Screen::ExtensionTest,
                            [&context] { return new ExtensionTest(context); });
}

}  // namespace ports
