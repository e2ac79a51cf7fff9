// The sound operations on Qt Multimedia: a looping WAV, and the stop sound played once without
// waiting for it.
#pragma once

#include <QMap>
#include <QMediaDevices>
#include <QObject>
#include <QSoundEffect>

#include "file_lookup.h"
#include "sound_player.h"

namespace platform {

class QtSoundPlayer final : public QObject, public SoundPlayer {
    Q_OBJECT
  public:
    // Files are found through lookup, which must outlive the player; a file found nowhere plays
    // nothing.
    explicit QtSoundPlayer(const FileLookup& lookup, QObject* parent = nullptr);

    void playLoop(const QString& file) override;
    void stopSound(const QString& file) override;
    void beep() override;
    QString problem() const override;

  private:
    QUrl locate(const QString& file);
    void watch(QSoundEffect& effect);

    const FileLookup& lookup_;
    // Asked for at every supervision tick: the answer is kept and renewed when the system says
    // the outputs changed, not looked up again each time.
    QMediaDevices devices_;
    bool haveOutput_ = false;
    QSoundEffect loop_;
    QSoundEffect once_;
    // What is wrong with each sound file asked for that was found nowhere or could not be played,
    // by file name.
    QMap<QString, QString> fileProblems_;
};

}  // namespace platform
