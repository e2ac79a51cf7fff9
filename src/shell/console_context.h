// Everything a screen may need, owned by the main program and handed to each screen's constructor.
#pragma once

#include <QString>

#include "design.h"
#include "display.h"
#include "file_dialogs.h"
#include "events/event_sink.h"
#include "link/frame_link.h"
#include "link/port_opener.h"
#include "link/switch_state.h"
#include "platform/clock.h"
#include "platform/sound_player.h"
#include "screen_host.h"
#include "store/call_record_file.h"
#include "store/install_settings.h"
#include "store/name_file.h"
#include "store/settings_file.h"

namespace shell {

// The state, line, files, sound and clock that both the main window and the screens work with.
struct ConsoleServices {
    switchlink::SwitchState& state;
    switchlink::FrameLink& link;
    switchlink::PortOpener& portOpener;
    store::NameFile& names;
    store::SettingsFile& settings;
    store::CallRecordFile& callRecords;
    store::InstallSettings& install;
    platform::SoundPlayer& sound;
    const platform::Clock& clock;
    // The scheme and text size every screen is drawn in.
    Display& display;
    // Where operator actions are journaled; forgets them unless the program passes a journal.
    journal::EventSink& events = journal::noEvents();
};

struct ConsoleContext : ConsoleServices {
    ScreenHost& screens;
    QString dataDir;
    // Every screen's file dialogs, sharing the folder last used.
    FileDialogs fileDialogs{};

    Scale scale() const { return {state.scaleX, state.scaleY, display.textFactor()}; }
};

}  // namespace shell
