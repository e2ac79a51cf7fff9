// The sound module's entry point.
#include <QObject>

#include "qt_sound_player.h"
#include "sound_module.h"

namespace platform {

class QtSoundModule final : public QObject, public SoundModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID CONSOLE_SOUND_MODULE_IID)
    Q_INTERFACES(platform::SoundModule)
  public:
    std::unique_ptr<SoundPlayer> createPlayer(const FileLookup& files) override {
        return std::make_unique<QtSoundPlayer>(files);
    }
};

}  // namespace platform

#include "qt_sound_module.moc"
