// Bytes of the serial protocol spoken with the switch: start and end bytes, frame lengths, fixed
// frames.
#pragma once

#include <array>
#include <cstdint>

namespace switchlink {

constexpr std::uint8_t kEndByte = 0xFF;
constexpr std::uint8_t kFirstStartByte = 0xF0;
constexpr std::uint8_t kLastStartByte = 0xFE;

constexpr bool isStartByte(std::uint8_t b) { return b >= kFirstStartByte && b <= kLastStartByte; }

// Start bytes of frames the switch sends.
namespace in {
constexpr std::uint8_t kHeartbeat = 0xFD;
constexpr std::uint8_t kIgnored = 0xF0;
constexpr std::uint8_t kReset = 0xF1;
constexpr std::uint8_t kTestResult = 0xF5;
constexpr std::uint8_t kSystemInfo = 0xF7;
constexpr std::uint8_t kSlotConfig = 0xF8;
constexpr std::uint8_t kPortState = 0xF9;
constexpr std::uint8_t kCallDisplay = 0xFA;
constexpr std::uint8_t kKeyboardStatus = 0xFB;
constexpr std::uint8_t kCallStart = 0xFC;

constexpr int kHeartbeatLength = 6;
constexpr int kIgnoredLength = 7;
constexpr int kResetLength = 6;
constexpr int kTestResultLength = 6;
constexpr int kSystemInfoLength = 29;
constexpr int kSlotConfigLength = 12;
constexpr int kPortStateLength = 6;
constexpr int kCallDisplayMinWithPort = 6;
constexpr int kKeyboardStatusLength = 8;
constexpr int kCallStartLength = 8;

// Bytes 1 to 4 of a reset notice; the same four bytes follow the start byte of the read request.
constexpr std::array<std::uint8_t, 4> kResetMagic = {0x5A, 0xA5, 0x55, 0xAA};

// The fewest bytes a frame of the kind this start byte opens has when it changes anything; 0 for a
// start byte the switch never sends. A call display shorter than this names no port and is
// dropped.
constexpr int shortestUsefulLength(std::uint8_t startByte) {
    switch (startByte) {
        case kHeartbeat:
            return kHeartbeatLength;
        case kIgnored:
            return kIgnoredLength;
        case kReset:
            return kResetLength;
        case kTestResult:
            return kTestResultLength;
        case kSystemInfo:
            return kSystemInfoLength;
        case kSlotConfig:
            return kSlotConfigLength;
        case kPortState:
            return kPortStateLength;
        case kCallDisplay:
            return kCallDisplayMinWithPort;
        case kKeyboardStatus:
            return kKeyboardStatusLength;
        case kCallStart:
            return kCallStartLength;
        default:
            return 0;
    }
}
// No frame that changes anything is shorter.
constexpr int kShortestUsefulFrame = 6;
}  // namespace in

// Start bytes and lengths of frames the console sends.
namespace out {
constexpr std::uint8_t kKeyPress = 0xF1;
constexpr std::uint8_t kTest = 0xF2;
constexpr std::uint8_t kCategory = 0xF3;
constexpr std::uint8_t kClock = 0xF4;
constexpr std::uint8_t kPassword = 0xF5;
constexpr std::uint8_t kName = 0xF6;
constexpr std::uint8_t kPrefixes = 0xF7;
constexpr std::uint8_t kIdentText = 0xF8;
constexpr std::uint8_t kReadRequest = 0xFC;
constexpr std::uint8_t kZone = 0xFD;

constexpr int kKeyPressLength = 7;
constexpr int kTestLength = 7;
constexpr int kCategoryLength = 8;
constexpr int kClockLength = 9;
constexpr int kPasswordLength = 7;
constexpr int kNameLength = 17;
constexpr int kPrefixesLength = 28;
constexpr int kZoneLength = 8;

// A function key i is reported to the switch as a press of port 460 + i: digits 4, 6, i.
constexpr std::uint8_t kFunctionKeyHundreds = 4;
constexpr std::uint8_t kFunctionKeyTens = 6;

// The read request goes out as these six bytes, without keyboard number or checksum.
constexpr std::array<std::uint8_t, 6> kReadRequestFrame = {0xFC, 0x5A, 0xA5, 0x55, 0xAA, 0xFF};

// Bytes of a GBK double-byte character travel less this offset, so none reaches the start range.
constexpr std::uint8_t kDoubleByteOffset = 0x80;
// A single-byte (ASCII) character travels behind this marker byte ('#').
constexpr std::uint8_t kAsciiMarker = 0x23;
}  // namespace out

constexpr int kPortCount = 512;      // port indexes 0..511 carried by frames
constexpr int kPortTableSize = 513;  // per-port tables keep one spare entry
constexpr int kSlotTableSize = 65;   // slots 0..63 carried by frames, one spare
constexpr int kNoPort = 500;         // a call-display line without a port
constexpr int kKeyboardPortCount = 480;
constexpr int kGridPortCount = 448;

}  // namespace switchlink
