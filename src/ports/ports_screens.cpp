/*
 * Ties four screen identifiers to factories that build the matching editor or test widget under
 * the parent they are given. The factories keep a reference to the context, so it must outlive
 * every use the registry makes of them.
 */
#include "ports_screens.h"

#include "category_editor.h"
#include "extension_test.h"
#include "name_editor.h"
#include "zone_editor.h"

namespace ports {

void registerScreens(shell::ScreenRegistry& registry, shell::ConsoleContext& context) {
    registry.registerScreen(shell::Screen::CategoryEditor,
                            [&context](QWidget* parent) { return new CategoryEditor(context, parent); });
    registry.registerScreen(shell::Screen::NameEditor,
                            [&context](QWidget* parent) { return new NameEditor(context, parent); });
    registry.registerScreen(shell::Screen::ZoneEditor,
                            [&context](QWidget* parent) { return new ZoneEditor(context, parent); });
    registry.registerScreen(shell::Screen::ExtensionTest,
                            [&context](QWidget* parent) { return new ExtensionTest(context, parent); });
}

}  // namespace ports
