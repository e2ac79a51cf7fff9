/*
 * Sorts each data file into missing, fine or damaged. The three check functions share one path: a
 * file that does not exist is Missing, readSmallFile loads the rest, and a file that cannot be
 * opened or is too large counts as Damaged. The rules for the name and settings bytes are
 * functions of their own, so they can be asked about bytes that did not come from a path.
 */
#include "data_file_check.h"

#include <QFile>
#include <QSettings>
#include <QStringDecoder>
#include <optional>

#include "gbk.h"
#include "name_file.h"
#include "settings_file.h"

namespace store {

namespace {

// Files of a few kilobytes; anything far larger is not one of ours.
constexpr qint64 kLargestReadable = 4 * 1024 * 1024;

std::optional<QByteArray> readSmallFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestReadable) return std::nullopt;
    return file.readAll();
}

bool decodesAsGbk(const QByteArray& bytes) {
    return !decodeGbk(bytes).contains(QChar::ReplacementCharacter);
}

// Blank, NUL-filled, or a number between blanks: how the console writes its number records.
bool isNumberRecord(QByteArray record) {
    while (record.endsWith('\0')) record.chop(1);
    // Only NULs at the end are dropped, so one between digits still fails. A blank or empty record
    // leaves nothing to test and passes.
    const QByteArray trimmed = record.trimmed();
    for (const char c : trimmed)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

bool nameBytesAsWritten(const QByteArray& bytes) {
    return bytes.size() % NameFile::kRecordLength == 0;
}

bool settingsSizeAsWritten(qint64 size) {
    constexpr int kLength = SettingsFile::kRecordLength;
    constexpr qint64 kValueLength = 2;
    if (size % kLength == 0) return size <= SettingsFile::Hundreds * kLength;
    // A file may also end in a two-byte value at the start of one of these records: record 5 gives
    // 4 * 10 + 2 = 42 bytes, records 6 and 7 give 52 and 62.
    for (const int record :
         {SettingsFile::TenThousands, SettingsFile::Thousands, SettingsFile::Hundreds})
        if (size == (record - 1) * kLength + kValueLength) return true;
    return false;
}

bool settingsBytesAsWritten(const QByteArray& bytes) {
    constexpr int kLength = SettingsFile::kRecordLength;
    if (!settingsSizeAsWritten(bytes.size())) return false;
    for (const int record :
         {SettingsFile::KeyboardNo, SettingsFile::CommPort, SettingsFile::RingNo}) {
        // In a file shorter than three records, mid() returns a short or empty piece, and an empty
        // one passes as blank.
        if (!isNumberRecord(bytes.mid((record - 1) * kLength, kLength))) return false;
    }
    return true;
}

FileCheck checkNameFile(const QString& path) {
    if (!QFile::exists(path)) return FileCheck::Missing;
    const auto bytes = readSmallFile(path);
    if (!bytes || !nameBytesAsWritten(*bytes)) return FileCheck::Damaged;
    // Each record is decoded by itself, as NameFile reads it, so a lead byte ending one record is
    // not joined to the first byte of the next.
    for (qsizetype at = 0; at < bytes->size(); at += NameFile::kRecordLength)
        if (!decodesAsGbk(bytes->mid(at, NameFile::kRecordLength))) return FileCheck::Damaged;
    return FileCheck::Fine;
}

FileCheck checkSettingsFile(const QString& path) {
    if (!QFile::exists(path)) return FileCheck::Missing;
    const auto bytes = readSmallFile(path);
    return bytes && settingsBytesAsWritten(*bytes) ? FileCheck::Fine : FileCheck::Damaged;
}

FileCheck checkInstallSettings(const QString& path) {
    if (!QFile::exists(path)) return FileCheck::Missing;
    const auto bytes = readSmallFile(path);
    if (!bytes || bytes->contains('\0')) return FileCheck::Damaged;
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The conversion runs when the result becomes a QString, so hasError() has to be asked after
    // this line.
    const QString text = utf8.decode(*bytes);
    if (utf8.hasError()) return FileCheck::Damaged;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        const bool section = line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'));
        // A line such as "port1" with neither brackets nor "=" condemns the file.
        if (!section && !line.contains(QLatin1Char('='))) return FileCheck::Damaged;
    }
    QSettings ini(path, QSettings::IniFormat);
    ini.allKeys();
    return ini.status() == QSettings::NoError ? FileCheck::Fine : FileCheck::Damaged;
}

}  // namespace store
