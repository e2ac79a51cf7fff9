#include "gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace store {

std::optional<QByteArray> encodeGbk(const QString& text) {
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    Q_ASSERT(encoder.isValid());
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError()) return std::nullopt;
    return bytes;
}

QString decodeGbk(const QByteArray& bytes) {
    // Opening the converter costs many times what decoding a name does, and the 480 names are
    // decoded at every start; a stateless decoder carries nothing from one call to the next.
    thread_local QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    Q_ASSERT(decoder.isValid());
    return decoder.decode(bytes);
}

QStringList splitCharacters(const QString& text) {
    QStringList characters;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        characters.push_back(text.mid(i, pair ? 2 : 1));
        if (pair) ++i;
    }
    return characters;
}

QString firstCharacters(const QString& text, int count) {
    return splitCharacters(text).mid(0, count).join(QString());
}

QByteArray fixedField(const QString& text, int width) {
    QByteArray field;
    for (const QString& ch : splitCharacters(text)) {
        const auto bytes = encodeGbk(ch);
        const QByteArray piece = bytes ? *bytes : QByteArray("?");
        if (field.size() + piece.size() > width) break;
        field += piece;
    }
    field.append(width - field.size(), ' ');
    return field;
}

QString fieldText(const QByteArray& field) { return decodeGbk(field); }

}  // namespace store
