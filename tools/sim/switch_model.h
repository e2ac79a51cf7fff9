// The simulated switch's configuration and port states, and its answers to the console's commands.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <array>
#include <cstdint>
#include <optional>

#include "switch_frames.h"

namespace switchsim {

constexpr int kSlotCount = 64;
constexpr int kFirstSlotNumber = 8;  // the switch numbers its slots 8..71
constexpr std::uint8_t kExtensionBoard = 17;
constexpr std::uint8_t kLoopTrunkBoard = 19;
constexpr std::uint8_t kEmBoard = 51;
constexpr std::uint8_t kDigitalTrunkBoard = 129;
constexpr std::uint8_t kEmGridBoard = 52;
constexpr std::uint8_t kNoBoard = 0;

constexpr std::uint8_t kIdle = 0;
constexpr std::uint8_t kRinging = 4;
constexpr std::uint8_t kInCall = 5;
constexpr std::uint8_t kAlarmRinging = 8;

struct ModelOptions {
    bool oddCategories = false;
};

// What the model makes of one frame from the console.
struct Answer {
    QVector<QByteArray> frames;
    QString note;  // a word for the log, e.g. "key press port 123"
};

class SwitchModel {
  public:
    explicit SwitchModel(ModelOptions options = {});

    std::uint8_t slotType(int slot) const { return slotTypes_[slot]; }
    int portState(int port) const { return portStates_[port]; }
    void setPortState(int port, std::uint8_t state) { portStates_[port] = state; }
    const SystemInfoBytes& systemInfo() const { return info_; }
    std::uint8_t lamps(int keyboard) const { return lamps_[keyboard % lamps_.size()]; }
    std::optional<int> dutyPort(int keyboard) const { return duty_[keyboard % duty_.size()]; }
    void setDutyPort(int keyboard, std::optional<int> port) {
        duty_[keyboard % duty_.size()] = port;
    }
    // The keyboard's status frame: its lamps, call display for itself, its duty extension if any.
    QByteArray statusFrame(int keyboard) const;
    // Directory number of an extension port under the switch's numbering digits.
    QString directoryNumber(int port) const;
    // Result the line test gives a port: good on extension boards, a fault on a few, blue
    // elsewhere.
    std::uint8_t testResultFor(int port) const;

    // The 64 slot frames and the system information frame that answer a read request.
    QVector<QByteArray> readAnswer() const;
    // Reacts to one complete frame from the console (checksum already verified).
    Answer handle(const QByteArray& frame);

  private:
    Answer keyPress(int keyboard, int port);
    Answer functionKey(int keyboard, int key);
    Answer testCommand(std::uint8_t a, std::uint8_t b, std::uint8_t c);
    Answer testRange(int first, int last);

    std::array<std::uint8_t, kSlotCount> slotTypes_{};
    std::array<std::uint8_t, kSlotCount * 8> categories_{};
    std::array<int, kSlotCount * 8> portStates_{};
    std::array<std::uint8_t, 9> lamps_{};  // by keyboard number 0..8
    std::array<std::optional<int>, 9> duty_{};
    SystemInfoBytes info_{};
};

// Whether a checksummed console frame adds up (bytes 0..n-2 sum to 255 modulo 256).
bool checksumMatches(const QByteArray& frame);
// Keyboard number of a checksummed console frame, with the escape's 128 removed.
int keyboardOf(const QByteArray& frame);

}  // namespace switchsim
