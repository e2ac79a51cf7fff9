// The program's sound player: the sound module is loaded once the window is up (load()); a sound
// asked for before that waits and plays then.
#pragma once

#include <functional>
#include <memory>

#include "platform/sound_module.h"

namespace modules {

class LazySoundPlayer final : public platform::SoundPlayer {
  public:
    // Gives the module's entry point, or null with the reason in error.
    using ModuleSource = std::function<platform::SoundModule*(QString* error)>;

    // files must outlive the player. Without a source, the module is loaded from the program's
    // module directory.
    explicit LazySoundPlayer(const platform::FileLookup& files, ModuleSource source = {});
    ~LazySoundPlayer() override;

    // Loads the module, once, and plays what was asked for meanwhile.
    void load();
    bool loaded() const { return player_ != nullptr; }

    void playLoop(const QString& file) override;
    void stopSound(const QString& file) override;
    void beep() override;
    QString problem() const override;

  private:
    // Each sound call ends the one before, so only the last one asked for waits.
    enum class Waiting { Nothing, Loop, Once };

    const platform::FileLookup& files_;
    ModuleSource source_;
    bool tried_ = false;
    std::unique_ptr<platform::SoundPlayer> player_;
    QString loadError_;
    Waiting waiting_ = Waiting::Nothing;
    QString waitingFile_;
    bool beepWaiting_ = false;
};

}  // namespace modules
