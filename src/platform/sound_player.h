// The two sound operations: a WAV looping until the next sound call, and the stop sound played
// once.
#pragma once

#include <QString>

namespace platform {

class SoundPlayer {
  public:
    virtual ~SoundPlayer() = default;
    // Plays the file (looked up in the working directory) in a loop until the next sound call.
    virtual void playLoop(const QString& file) = 0;
    // Ends any loop and plays the file once.
    virtual void stopSound(const QString& file) = 0;
    // One short system beep.
    virtual void beep() = 0;
    // Why sounds cannot be heard now (no sound device, a missing or unplayable file), in words for
    // the status bar; empty while they can.
    virtual QString problem() const { return {}; }
};

inline const QString kStopSound = QStringLiteral("STOP.WAV");

}  // namespace platform
