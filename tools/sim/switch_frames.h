// Frames the switch sends to the console, built byte for byte as they travel on the line.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace switchsim {

// Twenty-seven bytes of system information: numbering digits, prefixes, H values, packed password.
using SystemInfoBytes = std::array<std::uint8_t, 27>;
using SlotCategories = std::array<std::uint8_t, 8>;

QByteArray heartbeatFrame();
QByteArray resetNoticeFrame();
QByteArray portStateFrame(int port, std::uint8_t state);
QByteArray testResultFrame(int port, std::uint8_t result);
QByteArray slotFrame(int slotNumber, std::uint8_t type, const SlotCategories& categories);
QByteArray systemInfoFrame(const SystemInfoBytes& info);
// Keyboard status; dutyPort empty means no duty extension (duty byte 11).
QByteArray keyboardStatusFrame(int keyboard, std::uint8_t lamps, std::uint8_t status,
                               std::optional<int> dutyPort);
QByteArray callStartFrame(int calledPort, int callingPort);

// Call display with a caller number: digits '0'..'9' travel as 10, 1..9. Nullopt for any other
// character.
std::optional<QByteArray> callNumberFrame(int keyboard, int port, const QString& digits);
// Call display with a caller name in two-byte cells. Nullopt when the text cannot travel in cells.
std::optional<QByteArray> callNameFrame(int keyboard, int port, const QString& name);

// Port index from the three digit bytes of a frame.
int portFromDigits(std::uint8_t hundreds, std::uint8_t tens, std::uint8_t units);

// Hex text "F1 01 02": the form the simulator logs and reads.
QString hexLine(const QByteArray& bytes);
// Bytes from hex text; accepts spaces between bytes or none. Nullopt for anything else.
std::optional<QByteArray> parseHex(const QString& text);

}  // namespace switchsim
