// Registers 话务统计 (huawutongji) with the screen host: a screen like the others, over the call
// records, built by the statistics module when it is first shown.
#pragma once

#include "shell/console_context.h"
#include "stats_module.h"

namespace central {
class RoomQueries;
}

namespace stats {

// room: the room's shared store for the figures of every console, or null. An unset chooser asks
// with the system's file dialog. "关闭" (and Esc) goes back to the call records; a module that
// cannot be loaded gives a screen that says why, with "返回".
void registerStatsScreen(shell::ScreenRegistry& registry, shell::ConsoleContext& context,
                         central::RoomQueries* room, SaveFileChooser chooser = {});

}  // namespace stats
