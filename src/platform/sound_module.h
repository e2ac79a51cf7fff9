// The entry point of the sound module, the player on Qt Multimedia: a library large enough that
// the program loads it once its window is up rather than at start.
#pragma once

#include <QStringList>
#include <QtPlugin>
#include <memory>

#include "file_lookup.h"
#include "sound_player.h"

namespace platform {

inline const QString kSoundModuleName = QStringLiteral("dispatch-console-sound");

class SoundModule {
  public:
    virtual ~SoundModule() = default;
    // Files are found through files, which must outlive the player.
    virtual std::unique_ptr<SoundPlayer> createPlayer(const FileLookup& files) = 0;
    // The sound outputs the system offers now, by their descriptions, the default one first;
    // empty when there is none.
    virtual QStringList outputDevices() const = 0;
};

}  // namespace platform

#define CONSOLE_SOUND_MODULE_IID "dispatch-console.SoundModule/2"
Q_DECLARE_INTERFACE(platform::SoundModule, CONSOLE_SOUND_MODULE_IID)
