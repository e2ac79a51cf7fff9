/*
 * Builds the byte sequences the switch sends to the console: a start byte for the kind of frame,
 * its fields, then the end byte. The builders keep no state and take their values from the caller.
 * Ports are written as three digit bytes, and portFromDigits() turns such bytes back into an
 * index. The hex functions at the end convert between raw bytes and their text form.
 */
#include "switch_frames.h"

#include <QStringList>

#include "link/frames.h"
#include "link/protocol.h"

namespace switchsim {

namespace in = switchlink::in;

namespace {

constexpr std::uint8_t kNoDutyByte = 11;
constexpr std::uint8_t kNumberTextFlag = 0x80;

// Takes ints so that port digits, states and protocol constants can stand in one list. Each is cut
// to a byte, and the end byte is added here, so callers leave it out.
QByteArray frameOf(std::initializer_list<int> bytes) {
    QByteArray frame;
    frame.reserve(static_cast<qsizetype>(bytes.size()) + 1);
    for (int b : bytes) frame.append(static_cast<char>(b));
    frame.append(static_cast<char>(switchlink::kEndByte));
    return frame;
}

void appendPort(QByteArray& frame, int port) {
    const auto d = switchlink::portDigits(port);
    frame.append(d.data(), 3);
}

// Leaves the frame open: the caller appends the text and the end byte. The keyboard byte tells the
// two kinds of text apart, 0x82 for a number and 0x02 for a name on keyboard 2.
QByteArray callDisplayHead(int keyboardByte, int port) {
    QByteArray frame;
    frame.append(static_cast<char>(in::kCallDisplay));
    frame.append(static_cast<char>(keyboardByte));
    appendPort(frame, port);
    return frame;
}

}  // namespace

QByteArray heartbeatFrame() { return frameOf({in::kHeartbeat, 0, 0, 0, 0}); }

QByteArray resetNoticeFrame() {
    const auto& m = in::kResetMagic;
    return frameOf({in::kReset, m[0], m[1], m[2], m[3]});
}

QByteArray portStateFrame(int port, std::uint8_t state) {
    const auto d = switchlink::portDigits(port);
    return frameOf({in::kPortState, d[0], d[1], d[2], state});
}

QByteArray testResultFrame(int port, std::uint8_t result) {
    const auto d = switchlink::portDigits(port);
    return frameOf({in::kTestResult, d[0], d[1], d[2], result});
}

QByteArray slotFrame(int slotNumber, std::uint8_t type, const SlotCategories& categories) {
    QByteArray frame;
    frame.append(static_cast<char>(in::kSlotConfig));
    frame.append(static_cast<char>(slotNumber));
    frame.append(static_cast<char>(type));
    for (std::uint8_t c : categories) frame.append(static_cast<char>(c));
    frame.append(static_cast<char>(switchlink::kEndByte));
    return frame;
}

QByteArray systemInfoFrame(const SystemInfoBytes& info) {
    QByteArray frame;
    frame.append(static_cast<char>(in::kSystemInfo));
    for (std::uint8_t b : info) frame.append(static_cast<char>(b));
    frame.append(static_cast<char>(switchlink::kEndByte));
    return frame;
}

QByteArray keyboardStatusFrame(int keyboard, std::uint8_t lamps, std::uint8_t status,
                               std::optional<int> dutyPort) {
    QByteArray frame;
    frame.append(static_cast<char>(in::kKeyboardStatus));
    frame.append(static_cast<char>(keyboard));
    frame.append(static_cast<char>(lamps));
    frame.append(static_cast<char>(status));
    if (dutyPort) {
        appendPort(frame, *dutyPort);
    } else {
        // Two zero bytes fill the remaining digit places, so the frame is eight bytes long with or
        // without a duty port.
        frame.append(static_cast<char>(kNoDutyByte));
        frame.append(2, '\0');
    }
    frame.append(static_cast<char>(switchlink::kEndByte));
    return frame;
}

QByteArray callStartFrame(int calledPort, int callingPort) {
    QByteArray frame;
    frame.append(static_cast<char>(in::kCallStart));
    appendPort(frame, calledPort);
    appendPort(frame, callingPort);
    frame.append(static_cast<char>(switchlink::kEndByte));
    return frame;
}

std::optional<QByteArray> callNumberFrame(int keyboard, int port, const QString& digits) {
    QByteArray frame = callDisplayHead(keyboard | kNumberTextFlag, port);
    for (QChar c : digits) {
        // Compared by range because digitValue() also accepts the decimal digits of other scripts.
        // "905" becomes 9, 10, 5; an empty string passes and leaves just the head and the end
        // byte.
        if (c < u'0' || c > u'9') return std::nullopt;
        const int digit = c.digitValue();
        frame.append(static_cast<char>(digit == 0 ? 10 : digit));
    }
    frame.append(static_cast<char>(switchlink::kEndByte));
    return frame;
}

std::optional<QByteArray> callNameFrame(int keyboard, int port, const QString& name) {
    const switchlink::TextCells cells = switchlink::textCells(name);
    // Checked before any byte is built, so a name that cannot be coded yields nothing rather than
    // a frame cut short.
    if (cells.error != switchlink::TextCodingError::None) return std::nullopt;
    QByteArray frame = callDisplayHead(keyboard, port);
    for (const auto& cell : cells.cells) {
        frame.append(static_cast<char>(cell[0]));
        frame.append(static_cast<char>(cell[1]));
    }
    frame.append(static_cast<char>(switchlink::kEndByte));
    return frame;
}

int portFromDigits(std::uint8_t hundreds, std::uint8_t tens, std::uint8_t units) {
    return 100 * hundreds + 10 * tens + units;
}

QString hexLine(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ').toUpper()); }

std::optional<QByteArray> parseHex(const QString& text) {
    QByteArray bytes;
    for (const QString& token : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString t = token.trimmed();
        // Each token must hold whole bytes: "F10102" and "F1 01 02" both give three, while "F 1"
        // fails because its halves are counted separately.
        if (t.size() % 2 != 0) return std::nullopt;
        for (QChar c : t)
            if (!c.isDigit() && !(c.toLower() >= u'a' && c.toLower() <= u'f')) return std::nullopt;
        bytes += QByteArray::fromHex(t.toLatin1());
    }
    // Blank text counts as an error, so a successful result holds at least one byte.
    if (bytes.isEmpty()) return std::nullopt;
    return bytes;
}

}  // namespace switchsim
