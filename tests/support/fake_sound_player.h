// Records the sound calls made, as "loop:FILE", "stop:FILE" and "beep".
#pragma once

#include <QStringList>

#include "platform/sound_player.h"

namespace testing_support {

class FakeSoundPlayer final : public platform::SoundPlayer {
  public:
    void playLoop(const QString& file) override { calls << QStringLiteral("loop:") + file; }
    void stopSound(const QString& file) override { calls << QStringLiteral("stop:") + file; }
    void beep() override { calls << QStringLiteral("beep"); }
    QString problem() const override { return problemText; }
    QStringList calls;
    // What problem() reports; a test sets it to stand for a missing device or file.
    QString problemText;
};

}  // namespace testing_support
