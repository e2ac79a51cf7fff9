// The sound operations on Qt Multimedia: a looping WAV, and the stop sound played once without
// waiting for it.
#pragma once

#include <QObject>
#include <QSoundEffect>

#include "sound_player.h"

namespace platform {

class QtSoundPlayer final : public QObject, public SoundPlayer {
    Q_OBJECT
  public:
    // Files are looked up in directory (the working directory when empty).
    explicit QtSoundPlayer(QString directory = {}, QObject* parent = nullptr);

    void playLoop(const QString& file) override;
    void stopSound(const QString& file) override;
    void beep() override;

  private:
    QUrl locate(const QString& file) const;

    QString directory_;
    QSoundEffect loop_;
    QSoundEffect once_;
};

}  // namespace platform
