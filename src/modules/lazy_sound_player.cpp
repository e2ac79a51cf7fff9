/*
 * Sound requests go straight to the real player once load() has created it; before that they are
 * held as one pending loop or stop plus one beep flag, and after a failed load they are dropped
 * while problem() gives the reason.
 */
#include "lazy_sound_player.h"

#include "module_loader.h"

namespace modules {

LazySoundPlayer::LazySoundPlayer(const platform::FileLookup& files, ModuleSource source)
    : files_(files), source_(std::move(source)) {
    if (!source_)
        source_ = [](QString* error) {
            return loadModuleAs<platform::SoundModule>(platform::kSoundModuleName, error);
        };
}

LazySoundPlayer::~LazySoundPlayer() = default;

void LazySoundPlayer::load() {
    if (tried_) return;
    // Set before the attempt, so a failed load is not tried again.
    tried_ = true;
    if (platform::SoundModule* module = source_(&loadError_))
        player_ = module->createPlayer(files_);
    if (!player_) {
        // A module can load and still yield no player, which leaves the error empty; this text
        // keeps problem() from reporting nothing.
        if (loadError_.isEmpty()) loadError_ = QStringLiteral("声音模块无法加载");
        return;
    }
    switch (waiting_) {
        case Waiting::Loop:
            player_->playLoop(waitingFile_);
            break;
        case Waiting::Once:
            player_->stopSound(waitingFile_);
            break;
        case Waiting::Nothing:
            break;
    }
    // The beep is held apart from the loop or stop: playLoop(a), beep(), beep(), playLoop(b)
    // replays b, then one beep.
    if (beepWaiting_) player_->beep();
    waiting_ = Waiting::Nothing;
    beepWaiting_ = false;
}

void LazySoundPlayer::playLoop(const QString& file) {
    if (player_) return player_->playLoop(file);
    if (tried_) return;
    waiting_ = Waiting::Loop;
    waitingFile_ = file;
}

void LazySoundPlayer::stopSound(const QString& file) {
    if (player_) return player_->stopSound(file);
    if (tried_) return;
    waiting_ = Waiting::Once;
    waitingFile_ = file;
}

void LazySoundPlayer::beep() {
    if (player_) return player_->beep();
    if (!tried_) beepWaiting_ = true;
}

QString LazySoundPlayer::problem() const {
    if (player_) return player_->problem();
    return tried_ ? loadError_ : QString();
}

}  // namespace modules
