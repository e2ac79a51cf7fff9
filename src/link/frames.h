// Outgoing frames: the checksum envelope and one builder per command the console sends.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>
#include <array>
#include <optional>

namespace switchlink {

// Completes a frame whose positions 0..n-3 are filled: writes the checksum at n-2 (escaped below
// 0xF0 by raising the keyboard byte by 128) and the end byte at n-1. n must be at least 4.
void sealFrame(QByteArray& frame);

// Port digits as sent: hundreds, tens, units.
std::array<char, 3> portDigits(int port);

QByteArray keyPressFrame(int keyboardNo, int port);
QByteArray functionKeyFrame(int keyboardNo, int key);
QByteArray readRequestFrame();
QByteArray testFrame(int keyboardNo, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4);
QByteArray categoryFrame(int keyboardNo, int port, int category);
QByteArray zoneFrame(int keyboardNo, int port, int zone);
// Six decimal digits; nullopt when the text is not exactly that.
std::optional<QByteArray> passwordFrame(int keyboardNo, const QString& sixDigits);
// Years outside 2000..2099 cannot be carried: nullopt.
std::optional<QByteArray> clockFrame(int keyboardNo, const QDateTime& when);
// The 24 numbering bytes in frame order.
QByteArray prefixFrame(int keyboardNo, const std::array<std::uint8_t, 24>& fields);

// Why a text cannot travel in the two-byte character coding of names and identification texts.
enum class TextCodingError { None, NotInGbk, TrailByteBelow0x80 };

// Two-byte cells of a text: a double-byte character as lead-0x80, trail-0x80; ASCII as '#', code;
// a single-byte character of 128 or more gives no cell. Fails for characters the coding cannot
// carry.
struct TextCells {
    QVector<std::array<std::uint8_t, 2>> cells;
    TextCodingError error = TextCodingError::None;
};
TextCells textCells(const QString& text);

// Name of at most five characters; the caller has checked it with textCells.
QByteArray nameFrame(int keyboardNo, int port, const QString& name);

// The identification text as its series of two-byte writes: head, one per character, end.
QVector<QByteArray> identTextPieces(const QString& text);

}  // namespace switchlink
