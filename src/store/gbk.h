// Text in the switch's and the files' code page (GBK), through Qt's ICU-backed converters.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace store {

// The GBK bytes of a text; nullopt when a character has no GBK code.
std::optional<QByteArray> encodeGbk(const QString& text);
// Decodes GBK bytes without carrying state from earlier calls; undecodable bytes become U+FFFD.
QString decodeGbk(const QByteArray& bytes);
// The text's characters, keeping surrogate pairs together.
QStringList splitCharacters(const QString& text);
// At most the first count characters.
QString firstCharacters(const QString& text, int count);
// Text as a fixed field: GBK bytes padded with spaces to width, cut only between whole characters.
QByteArray fixedField(const QString& text, int width);
// A fixed field as text, trailing padding kept (callers trim as they show it).
QString fieldText(const QByteArray& field);

}  // namespace store
