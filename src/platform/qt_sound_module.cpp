// The sound module's entry point.
#include <QAudioDevice>
#include <QMediaDevices>
#include <QObject>

#include "qt_sound_player.h"
#include "sound_module.h"

namespace platform {

// Q_INTERFACES lets qobject_cast turn the loaded plugin object into a SoundModule. Players it
// creates have no QObject parent and belong to the caller.
class QtSoundModule final : public QObject, public SoundModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID CONSOLE_SOUND_MODULE_IID)
    Q_INTERFACES(platform::SoundModule)
  public:
    std::unique_ptr<SoundPlayer> createPlayer(const FileLookup& files) override {
        return std::make_unique<QtSoundPlayer>(files);
    }

    QStringList outputDevices() const override {
        QStringList names;
        const QAudioDevice preferred = QMediaDevices::defaultAudioOutput();
        if (!preferred.isNull()) names << preferred.description();
        // Ids are compared rather than descriptions, so the default is not listed twice while
        // different devices sharing a description all appear.
        for (const QAudioDevice& device : QMediaDevices::audioOutputs())
            if (device.id() != preferred.id()) names << device.description();
        return names;
    }
};

}  // namespace platform

#include "qt_sound_module.moc"
