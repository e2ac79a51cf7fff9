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

// Blank, or a number between blanks: how the console writes its number records.
bool isNumberRecord(const QByteArray& record) {
    const QByteArray trimmed = record.trimmed();
    for (const char c : trimmed)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

FileCheck checkNameFile(const QString& path) {
    if (!QFile::exists(path)) return FileCheck::Missing;
    const auto bytes = readSmallFile(path);
    if (!bytes || bytes->size() % NameFile::kRecordLength != 0) return FileCheck::Damaged;
    for (qsizetype at = 0; at < bytes->size(); at += NameFile::kRecordLength)
        if (!decodesAsGbk(bytes->mid(at, NameFile::kRecordLength))) return FileCheck::Damaged;
    return FileCheck::Fine;
}

FileCheck checkSettingsFile(const QString& path) {
    if (!QFile::exists(path)) return FileCheck::Missing;
    const auto bytes = readSmallFile(path);
    constexpr int kLength = SettingsFile::kRecordLength;
    constexpr int kRecords = SettingsFile::Hundreds;
    if (!bytes || bytes->size() % kLength != 0 || bytes->size() > kRecords * kLength)
        return FileCheck::Damaged;
    for (const int record :
         {SettingsFile::KeyboardNo, SettingsFile::CommPort, SettingsFile::RingNo}) {
        const QByteArray field = bytes->mid((record - 1) * kLength, kLength);
        if (!isNumberRecord(field)) return FileCheck::Damaged;
    }
    return FileCheck::Fine;
}

FileCheck checkInstallSettings(const QString& path) {
    if (!QFile::exists(path)) return FileCheck::Missing;
    const auto bytes = readSmallFile(path);
    if (!bytes || bytes->contains('\0')) return FileCheck::Damaged;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(*bytes);
    if (utf8.hasError()) return FileCheck::Damaged;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        const bool section = line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'));
        if (!section && !line.contains(QLatin1Char('='))) return FileCheck::Damaged;
    }
    QSettings ini(path, QSettings::IniFormat);
    ini.allKeys();
    return ini.status() == QSettings::NoError ? FileCheck::Fine : FileCheck::Damaged;
}

}  // namespace store
