/*
 * Plays the switch's side of the protocol: handle() picks the command by start byte and length and
 * returns the reply frames with a note for the log. Commands change the state that later replies
 * are built from, so a category, prefix or password set by the console shows up in the next read
 * answer. Key presses move port states and function keys flip lamps, while line test results
 * follow from the board types laid out by the constructor. Name, zone and clock commands are only
 * reported.
 */
#include "switch_model.h"

#include "link/protocol.h"
#include "store/gbk.h"

namespace switchsim {

namespace out = switchlink::out;

namespace {

constexpr int kPortsPerSlot = 8;
// Ports in one page of the line test, 28 slots of 8; the two pages cover ports 0 to 447 of the 512
// in the model.
constexpr int kGridPage = 224;
constexpr std::uint8_t kTestGood = 0x80;
constexpr std::uint8_t kTestFault = 0x83;
constexpr std::uint8_t kTestNotExtension = 0x90;

// The board mix of a small exchange: 40 extension boards, then trunks, E&M and a digital trunk.
std::uint8_t boardAt(int slot) {
    if (slot < 40) return kExtensionBoard;
    if (slot < 44) return kLoopTrunkBoard;
    if (slot < 46) return kEmBoard;
    if (slot == 46) return kDigitalTrunkBoard;
    if (slot == 47) return kEmGridBoard;
    return kNoBoard;
}

// Class in the low four bits and group in the high four for extensions; direction, transfer and
// dialling-mode bits for loop trunks. The odd variant puts a few values outside the editors' lists.
std::uint8_t categoryAt(std::uint8_t board, int port, bool odd) {
    const int circuit = port % kPortsPerSlot;
    if (board == kExtensionBoard) {
        if (odd && circuit == 7 && (port / kPortsPerSlot) % 5 == 0)
            return 12 * 16 + 9;  // group 12, class 9
        // The group follows the slot and the class the circuit: port 13 is slot 1, circuit 5,
        // giving 1 * 16 + 1 = 17.
        return static_cast<std::uint8_t>(((port / kPortsPerSlot) % 9) * 16 + circuit % 4);
    }
    if (board == kLoopTrunkBoard) {
        if (odd && circuit == 3) return 11;  // direction 11
        const int transfer = circuit % 2;
        // Direction runs from 1 to 4 over pairs of circuits while the transfer bit alternates:
        // circuit 5 gives 16 + 1 + 2 = 19.
        return static_cast<std::uint8_t>(transfer * 16 + 1 + circuit / 2);
    }
    return 0;
}

QString identText(const QByteArray& frame) {
    QByteArray gbk;
    for (qsizetype i = 2; i + 1 < frame.size(); i += 2) {
        const auto hi = static_cast<std::uint8_t>(frame[i]);
        const auto lo = static_cast<std::uint8_t>(frame[i + 1]);
        if (hi == switchlink::kEndByte) break;
        if (hi == out::kAsciiMarker) {
            gbk.append(static_cast<char>(lo));
        } else {
            // Double-byte characters travel with both halves lowered by the offset; adding it back
            // restores the GBK code that the decoder expects.
            gbk.append(static_cast<char>(hi + out::kDoubleByteOffset));
            gbk.append(static_cast<char>(lo + out::kDoubleByteOffset));
        }
    }
    return store::decodeGbk(gbk);
}

// The cast keeps values from 128 up positive where char is signed. The index is not checked, so
// callers establish the length first.
std::uint8_t byteAt(const QByteArray& frame, int i) { return static_cast<std::uint8_t>(frame[i]); }

int portIn(const QByteArray& frame, int first) {
    return portFromDigits(byteAt(frame, first), byteAt(frame, first + 1), byteAt(frame, first + 2));
}

}  // namespace

// The checksum byte is part of the sum and the last byte is not: 10 and 20 need a checksum of 225
// to reach 255. An empty or one-byte frame sums to 0 and fails.
bool checksumMatches(const QByteArray& frame) {
    unsigned sum = 0;
    for (qsizetype i = 0; i + 1 < frame.size(); ++i) sum += static_cast<std::uint8_t>(frame[i]);
    return sum % 256 == 255;
}

int keyboardOf(const QByteArray& frame) {
    const int k = byteAt(frame, 1);
    return k >= 128 ? k - 128 : k;
}

SwitchModel::SwitchModel(ModelOptions options) {
    for (int s = 0; s < kSlotCount; ++s) {
        slotTypes_[s] = boardAt(s);
        for (int i = 0; i < kPortsPerSlot; ++i) {
            const int p = s * kPortsPerSlot + i;
            categories_[p] = categoryAt(slotTypes_[s], p, options.oddCategories);
        }
    }
    // Numbering 0, 8, 10: extensions from 8000. Then group call, trunk query, keyboards, alarm
    // call and zone dialling codes, eight direction codes, eight H values, password 12 34 56.
    info_ = {0, 8, 10, 6, 9, 2, 7, 5, 0x90, 0x91, 0x92, 0x93, 0,   0,
             0, 0, 3,  3, 3, 3, 0, 0, 0,    0,    0x12, 0x34, 0x56};
}

// Among extension ports, those with remainder 5 modulo 13 fail: 5, 18, 31 and so on. The port must
// be below 512, as its slot is looked up unchecked.
std::uint8_t SwitchModel::testResultFor(int port) const {
    if (slotTypes_[port / kPortsPerSlot] != kExtensionBoard) return kTestNotExtension;
    return port % 13 == 5 ? kTestFault : kTestGood;
}

QByteArray SwitchModel::statusFrame(int keyboard) const {
    return keyboardStatusFrame(keyboard, lamps(keyboard), static_cast<std::uint8_t>(keyboard),
                               dutyPort(keyboard));
}

// The port is added to the base rather than written behind it: with the starting digits 0, 8, 10,
// port 123 becomes 8000 + 123 = 8123. A prefixes command changes the base.
QString SwitchModel::directoryNumber(int port) const {
    auto digit = [](std::uint8_t code) { return code == 10 ? 0 : code; };
    return QString::number(info_[0] * 10000 + digit(info_[1]) * 1000 + digit(info_[2]) * 100 +
                           port);
}

QVector<QByteArray> SwitchModel::readAnswer() const {
    QVector<QByteArray> frames;
    for (int s = 0; s < kSlotCount; ++s) {
        SlotCategories c{};
        for (int i = 0; i < kPortsPerSlot; ++i) c[i] = categories_[s * kPortsPerSlot + i];
        frames.push_back(slotFrame(s + kFirstSlotNumber, slotTypes_[s], c));
    }
    frames.push_back(systemInfoFrame(info_));
    return frames;
}

// Read requests and identification texts are recognised before the checksum test, so they are
// answered without it. A checksummed command of the wrong length falls through to the last note.
// The frame must not be empty, because its first byte is read at once.
Answer SwitchModel::handle(const QByteArray& frame) {
    const auto start = byteAt(frame, 0);
    const auto n = frame.size();
    if (start == out::kReadRequest &&
        frame == QByteArray(reinterpret_cast<const char*>(out::kReadRequestFrame.data()),
                            out::kReadRequestFrame.size()))
        return {readAnswer(), QStringLiteral("read request")};
    if (start == out::kIdentText)
        return {{}, QStringLiteral("identification text \"%1\"").arg(identText(frame))};
    if (!checksumMatches(frame)) return {{}, QStringLiteral("checksum does not add up, ignored")};

    const int keyboard = keyboardOf(frame);
    if (start == out::kKeyPress && n == out::kKeyPressLength) {
        // Function keys share the key press frame under a reserved hundreds and tens pair; a units
        // byte above 7 is taken as an ordinary port.
        if (byteAt(frame, 2) == out::kFunctionKeyHundreds &&
            byteAt(frame, 3) == out::kFunctionKeyTens && byteAt(frame, 4) <= 7)
            return functionKey(keyboard, byteAt(frame, 4));
        return keyPress(keyboard, portIn(frame, 2));
    }
    if (start == out::kTest && n == out::kTestLength)
        return testCommand(byteAt(frame, 2), byteAt(frame, 3), byteAt(frame, 4));
    if (start == out::kCategory && n == out::kCategoryLength) {
        const int p = portIn(frame, 2);
        if (p < kSlotCount * kPortsPerSlot) categories_[p] = byteAt(frame, 5);
        return {{}, QStringLiteral("category of port %1 = %2").arg(p).arg(byteAt(frame, 5))};
    }
    if (start == out::kPassword && n == out::kPasswordLength) {
        for (int k = 0; k < 3; ++k) info_[24 + k] = byteAt(frame, 2 + k);
        return {{}, QStringLiteral("password set")};
    }
    if (start == out::kPrefixes && n == out::kPrefixesLength) {
        // Fills only the first 24 bytes; the last three hold the password, which has its own
        // command.
        for (int k = 0; k < 24; ++k) info_[k] = byteAt(frame, 2 + k);
        return {{}, QStringLiteral("prefixes set")};
    }
    // The bytes carry decimal digits in hex form, minute first, so printing in base 16 shows 0x25
    // as 25.
    if (start == out::kClock && n == out::kClockLength)
        return {{},
                QStringLiteral("clock 20%1-%2-%3 %4:%5")
                    .arg(byteAt(frame, 6), 2, 16, QLatin1Char('0'))
                    .arg(byteAt(frame, 5), 2, 16, QLatin1Char('0'))
                    .arg(byteAt(frame, 4), 2, 16, QLatin1Char('0'))
                    .arg(byteAt(frame, 3), 2, 16, QLatin1Char('0'))
                    .arg(byteAt(frame, 2), 2, 16, QLatin1Char('0'))};
    if (start == out::kName && n == out::kNameLength)
        return {{}, QStringLiteral("name of port %1").arg(portIn(frame, 2))};
    if (start == out::kZone && n == out::kZoneLength)
        return {{},
                QStringLiteral("zone of port %1 = %2").arg(portIn(frame, 2)).arg(byteAt(frame, 5))};
    return {{}, QStringLiteral("unknown frame, ignored")};
}

Answer SwitchModel::keyPress(int keyboard, int port) {
    if (port >= kSlotCount * kPortsPerSlot)
        return {{}, QStringLiteral("key press for port %1, no such port").arg(port)};
    // A key press answers a ringing port (an ordinary or an alarm call) and calls an idle one;
    // on a port in a call it ends the call.
    const int now = portStates_[port];
    const std::uint8_t next =
        now == kIdle || now == kRinging || now == kAlarmRinging ? kInCall : kIdle;
    portStates_[port] = next;
    return {{portStateFrame(port, next)},
            QStringLiteral("key press port %1 keyboard %2 -> state %3")
                .arg(port)
                .arg(keyboard)
                .arg(next)};
}

Answer SwitchModel::functionKey(int keyboard, int key) {
    std::uint8_t& lamps = lamps_[keyboard % lamps_.size()];
    // Each press flips one lamp: key 3 toggles the bit worth 8, and a second press clears it. This
    // has to precede statusFrame(), which reads the lamps back for the reply. handle() passes keys
    // 0 to 7 only, so the bit fits the byte.
    lamps ^= static_cast<std::uint8_t>(1u << key);
    return {{statusFrame(keyboard)},
            QStringLiteral("function key %1 keyboard %2 -> lamps %3")
                .arg(key)
                .arg(keyboard)
                .arg(lamps)};
}

Answer SwitchModel::testCommand(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    // The page commands share their bytes with the ports 0 and 223; the switch reads them as pages.
    if (a == 0 && b == 0 && c == 0) return testRange(0, kGridPage - 1);
    if (a == 2 && b == 2 && c == 3) return testRange(kGridPage, 2 * kGridPage - 1);
    // Has to come before the port check, where 5, 0, 0 would be read as port 500 and refused.
    if (a == 5 && b == 0 && c == 0) return {{}, QStringLiteral("test ended")};
    const int port = portFromDigits(a, b, c);
    if (port >= 2 * kGridPage)
        return {{}, QStringLiteral("test of port %1, no such port").arg(port)};
    return testRange(port, port);
}

// Both ends are included: a page command yields 224 frames, a single port one.
Answer SwitchModel::testRange(int first, int last) {
    Answer answer;
    for (int p = first; p <= last; ++p)
        answer.frames.push_back(testResultFrame(p, testResultFor(p)));
    answer.note = QStringLiteral("test ports %1..%2").arg(first).arg(last);
    return answer;
}

}  // namespace switchsim
