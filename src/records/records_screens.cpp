/*
 * Registers the factory that builds a call record screen for a given parent.
 */
#include "records_screens.h"

namespace records {

void registerScreens(shell::ScreenRegistry& registry, shell::ConsoleContext& context) {
    registerScreens(registry, context, CallRecordTools{});
}

void registerScreens(shell::ScreenRegistry& registry, shell::ConsoleContext& context,
                     CallRecordTools tools) {
    // The factory copies tools but holds context by reference, so context must outlive it.
    registry.registerScreen(shell::Screen::CallRecords,
                            [&context, tools](QWidget* parent) {
                                return new CallRecordScreen(context, tools, parent);
                            });
}

}  // namespace records
