/*
 * Turns the console's commands into the bytes that travel to the switch. Most builders list their
 * bytes, start byte first and keyboard number second, and hand them to frameOf, which adds room
 * for the checksum and end byte and calls sealFrame. The prefix and name builders instead fill a
 * zeroed buffer by position and seal it themselves. The read request is a ready-made constant, and
 * the identification text becomes unsealed two-byte pieces. The functions keep no state between
 * calls.
 */
#include "frames.h"

#include "protocol.h"
#include "store/gbk.h"
#include "switch_password.h"

namespace switchlink {

namespace {

// Each value is cut to its low byte. The second must be the keyboard number, because sealFrame may
// raise it.
QByteArray frameOf(std::initializer_list<int> bytes) {
    QByteArray frame;
    frame.reserve(static_cast<qsizetype>(bytes.size()) + 2);
    for (int b : bytes) frame.append(static_cast<char>(b));
    frame.append(2, '\0');  // checksum and end byte
    sealFrame(frame);
    return frame;
}

// Turns 59 into 0x59 (5 * 16 + 9 = 89); holds for 0 to 99 only.
std::uint8_t packedBcd(int value) {
    return static_cast<std::uint8_t>((value / 10) * 16 + value % 10);
}

}  // namespace

void sealFrame(QByteArray& frame) {
    const qsizetype n = frame.size();
    Q_ASSERT(n >= 4);
    unsigned sum = 0;
    for (qsizetype i = 0; i <= n - 3; ++i) sum += static_cast<std::uint8_t>(frame[i]);
    unsigned checksum = 255 - (sum % 256);
    // A checksum in the start-byte range would look like the beginning of another frame. Moving
    // 128 from it to byte 1 keeps the sum rule true: a sum of 261 gives 250, sent as 122, and the
    // raised sum of 389 gives 255 - 133 = 122 again.
    if (checksum >= kFirstStartByte) {
        checksum -= 128;
        frame[1] = static_cast<char>(static_cast<std::uint8_t>(frame[1]) + 128);
    }
    frame[n - 2] = static_cast<char>(checksum);
    frame[n - 1] = static_cast<char>(kEndByte);
}

std::array<char, 3> portDigits(int port) {
    // Raw values, not ASCII: port 345 gives 3, 4, 5. A port above 999 would give a first digit
    // above 9.
    return {static_cast<char>(port / 100), static_cast<char>((port % 100) / 10),
            static_cast<char>(port % 10)};
}

QByteArray keyPressFrame(int keyboardNo, int port) {
    const auto d = portDigits(port);
    return frameOf({out::kKeyPress, keyboardNo, d[0], d[1], d[2]});
}

QByteArray functionKeyFrame(int keyboardNo, int key) {
    // Shares its start byte with keyPressFrame; fixed values stand where a port's hundreds and
    // tens would go.
    return frameOf(
        {out::kKeyPress, keyboardNo, out::kFunctionKeyHundreds, out::kFunctionKeyTens, key});
}

QByteArray readRequestFrame() {
    return QByteArray(reinterpret_cast<const char*>(out::kReadRequestFrame.data()),
                      static_cast<qsizetype>(out::kReadRequestFrame.size()));
}

QByteArray testFrame(int keyboardNo, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4) {
    return frameOf({out::kTest, keyboardNo, b2, b3, b4});
}

QByteArray categoryFrame(int keyboardNo, int port, int category) {
    const auto d = portDigits(port);
    return frameOf({out::kCategory, keyboardNo, d[0], d[1], d[2], category & 0xFF});
}

QByteArray zoneFrame(int keyboardNo, int port, int zone) {
    const auto d = portDigits(port);
    return frameOf({out::kZone, keyboardNo, d[0], d[1], d[2], zone});
}

std::optional<QByteArray> passwordFrame(int keyboardNo, const QString& sixDigits) {
    if (!isSixDigits(sixDigits)) return std::nullopt;
    auto digit = [&](int i) { return sixDigits[i].digitValue(); };
    // Two digits share a byte, so "123456" travels as 0x12, 0x34, 0x56.
    return frameOf({out::kPassword, keyboardNo, digit(0) * 16 + digit(1), digit(2) * 16 + digit(3),
                    digit(4) * 16 + digit(5)});
}

std::optional<QByteArray> clockFrame(int keyboardNo, const QDateTime& when) {
    const QDate date = when.date();
    const QTime time = when.time();
    // Only the year's last two digits travel. An invalid date has year 0 and is refused here too.
    if (date.year() < 2000 || date.year() > 2099) return std::nullopt;
    return frameOf({out::kClock, keyboardNo, packedBcd(time.minute()), packedBcd(time.hour()),
                    packedBcd(date.day()), packedBcd(date.month()), packedBcd(date.year() - 2000)});
}

QByteArray prefixFrame(int keyboardNo, const std::array<std::uint8_t, 24>& fields) {
    QByteArray frame(out::kPrefixesLength, '\0');
    frame[0] = static_cast<char>(out::kPrefixes);
    frame[1] = static_cast<char>(keyboardNo);
    // The fields take positions 2 to 25.
    for (int i = 0; i < 24; ++i) frame[2 + i] = static_cast<char>(fields[i]);
    sealFrame(frame);
    return frame;
}

TextCells textCells(const QString& text) {
    TextCells result;
    for (const QString& ch : store::splitCharacters(text)) {
        const auto bytes = store::encodeGbk(ch);
        // Cells gathered before a failing character stay in the result, so error, not an empty
        // list, tells of failure.
        if (!bytes) {
            result.error = TextCodingError::NotInGbk;
            return result;
        }
        const auto lead = static_cast<std::uint8_t>(bytes->at(0));
        if (bytes->size() == 1) {
            if (lead >= 1 && lead <= 127) result.cells.push_back({out::kAsciiMarker, lead});
            continue;  // a byte of 128 or more has no cell
        }
        const auto trail = static_cast<std::uint8_t>(bytes->at(1));
        if (trail < out::kDoubleByteOffset) {
            result.error = TextCodingError::TrailByteBelow0x80;
            return result;
        }
        // For example, 0xB0 0xA1 becomes 0x30 0x21.
        result.cells.push_back({static_cast<std::uint8_t>(lead - out::kDoubleByteOffset),
                                static_cast<std::uint8_t>(trail - out::kDoubleByteOffset)});
    }
    return result;
}

QByteArray nameFrame(int keyboardNo, int port, const QString& name) {
    QByteArray frame(out::kNameLength, '\0');
    const auto d = portDigits(port);
    frame[0] = static_cast<char>(out::kName);
    frame[1] = static_cast<char>(keyboardNo);
    frame[2] = d[0];
    frame[3] = d[1];
    frame[4] = d[2];
    const auto cells = textCells(store::firstCharacters(name, 5)).cells;
    int at = 5;
    for (const auto& cell : cells) {
        // Five cells fill positions 5 to 14; a shorter name leaves zeros behind it.
        if (at > 13) break;
        frame[at++] = static_cast<char>(cell[0]);
        frame[at++] = static_cast<char>(cell[1]);
    }
    sealFrame(frame);
    return frame;
}

QVector<QByteArray> identTextPieces(const QString& text) {
    const QStringList characters = store::splitCharacters(text);
    QVector<QByteArray> pieces;
    QByteArray head(2, '\0');
    head[0] = static_cast<char>(out::kIdentText);
    // Counts two bytes per character plus the two-byte end piece, but not the head: three
    // characters give 8.
    head[1] = static_cast<char>(2 * characters.size() + 2);
    pieces.push_back(head);
    // Each piece copies its two bytes, so it outlives the temporary cells.
    for (const auto& cell : textCells(text).cells)
        pieces.push_back(QByteArray{reinterpret_cast<const char*>(cell.data()), 2});
    pieces.push_back(QByteArray(2, static_cast<char>(kEndByte)));
    return pieces;
}

}  // namespace switchlink
