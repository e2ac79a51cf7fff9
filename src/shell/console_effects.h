// What incoming frames ask of the main window beyond the state: stop sound, missed-call list,
// numbering digits, records.
#pragma once

#include <functional>

#include "call_recorder.h"
#include "link/opfx.h"
#include "platform/clock.h"
#include "platform/sound_player.h"
#include "store/settings_file.h"

namespace shell {

class ConsoleEffects final : public switchlink::OpfxEffects {
  public:
    ConsoleEffects(platform::SoundPlayer& sound, store::SettingsFile& settings,
                   CallRecorder& recorder, const platform::Clock& clock)
        : sound_(sound), settings_(settings), recorder_(recorder), clock_(clock) {}

    // Who brings the missed-call list to the front; the main window, once it exists.
    void setMissedCallPresenter(std::function<void()> present) {
        presentMissedCalls_ = std::move(present);
    }

    // Who keeps missed calls beyond the run (port that rang, list text, alarm call).
    void setMissedCallRecorder(std::function<void(int, const QString&, bool)> record) {
        recordMissedCall_ = std::move(record);
    }

    void stopSound() override;
    void missedCallAdded() override;
    void missedCallRecorded(int port, const QString& text, bool alarm) override;
    void numberingDigitsReceived(int tenThousands, int thousands, int hundreds) override;
    void callStartReplacesUnwrittenCall(int port) override;

  private:
    platform::SoundPlayer& sound_;
    store::SettingsFile& settings_;
    CallRecorder& recorder_;
    const platform::Clock& clock_;
    std::function<void()> presentMissedCalls_;
    std::function<void(int, const QString&, bool)> recordMissedCall_;
};

}  // namespace shell
