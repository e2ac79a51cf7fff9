// The dispatcher of incoming frames: recognises each frame by start byte and length and applies it
// to the state.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "switch_state.h"

namespace switchlink {

// What a frame does beyond the state tables; implemented by the main window.
class OpfxEffects {
  public:
    virtual ~OpfxEffects() = default;
    // Play the stop sound, ending any ring or alarm.
    virtual void stopSound() = 0;
    // A missed call was added to state.missedCalls: bring the list to the front.
    virtual void missedCallAdded() = 0;
    // Comes just before missedCallAdded, with the port that rang, the list text and whether it was
    // an alarm call, for a record that outlives the run.
    virtual void missedCallRecorded(int /*port*/, const QString& /*text*/, bool /*alarm*/) {}
    // The switch reported its numbering digits (raw codes); store them for the next start.
    virtual void numberingDigitsReceived(int tenThousands, int thousands, int hundreds) = 0;
    // A new call start arrives for a port whose earlier call has no record yet: write that
    // record now, ended at this moment, before its start time is replaced.
    virtual void callStartReplacesUnwrittenCall(int port) = 0;
};

// Effects that do nothing, for programs that only measure or exercise the receive path.
class NoOpfxEffects final : public OpfxEffects {
  public:
    void stopSound() override {}
    void missedCallAdded() override {}
    void numberingDigitsReceived(int, int, int) override {}
    void callStartReplacesUnwrittenCall(int) override {}
};

class Opfx {
  public:
    Opfx(SwitchState& state, const platform::Clock& clock, OpfxEffects& effects)
        : state_(state), clock_(clock), effects_(effects) {}

    // Whether the bytes are a frame kind the console knows: its start byte and length, and for
    // kinds whose bytes have a known range (port digits 0 to 9, keyboards 1 to 8), bytes in range.
    // An unknown frame moves the cutter on by one byte, so a valid frame inside it is found.
    static bool isKnown(const std::uint8_t* frame, int length);

    // Handles one complete frame (start byte at 0, end byte at length-1); returns isKnown().
    bool dispatch(const std::uint8_t* frame, int length);

  private:
    void heartbeat();
    void reset(const std::uint8_t* f);
    void testResult(const std::uint8_t* f);
    void systemInfo(const std::uint8_t* f);
    void numberPorts();
    void slotConfig(const std::uint8_t* f);
    void portStateChange(const std::uint8_t* f);
    void addMissedCall(int port, const QString& text, bool alarm);
    void callDisplay(const std::uint8_t* f, int length);
    void keyboardStatusChange(const std::uint8_t* f);
    void callStart(const std::uint8_t* f);

    SwitchState& state_;
    const platform::Clock& clock_;
    OpfxEffects& effects_;
};

}  // namespace switchlink
