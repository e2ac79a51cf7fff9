/*
 * Keeps one name per port in the fixed-length records of tamsor.dat. Ports count from 0 and
 * records from 1, so each access adds one to the port. Names are cut and padded to the record
 * length on writing, and stripped of padding on reading.
 */
#include "name_file.h"

#include <QDir>

#include "gbk.h"

namespace store {

NameFile::NameFile(const QString& dataDir)
    : file_(QDir(dataDir).filePath(QStringLiteral("tamsor.dat")), kRecordLength) {}

StoreStatus NameFile::open() {
    // Asked before file_.open(), because afterwards a file just created could not be told from an
    // old one.
    const bool existed = QFile::exists(file_.path());
    if (const StoreStatus s = file_.open(); s != StoreStatus::Ok) return s;
    if (existed) return StoreStatus::Ok;
    return file_.write(kCreatedRecords,
                       QByteArray(kRecordLength, ' '));  // fills 1..450 with blanks
}

namespace {

QString nameText(const QByteArray& record) {
    // Records written by other tools are padded with NULs as often as with blanks; the name ends
    // at the first.
    QString text = fieldText(record);
    const qsizetype padding = text.indexOf(QChar(0));
    // Whatever follows the first NUL is dropped, even if it is not padding.
    if (padding >= 0) text.truncate(padding);
    return text.trimmed();
}

}  // namespace

QString NameFile::name(int port) const {
    ++readCount_;
    return nameText(file_.read(port + 1));
}

QStringList NameFile::names(int firstPort, int count) const {
    readCount_ += count;
    // One read covers the whole range. Where it comes back short, mid() gives empty pieces, so the
    // result still has count entries.
    const QByteArray records = file_.readSpan(firstPort + 1, count);
    QStringList result;
    result.reserve(count);
    for (int i = 0; i < count; ++i)
        result.append(nameText(records.mid(qsizetype(i) * kRecordLength, kRecordLength)));
    return result;
}

QByteArray NameFile::record(const QString& name) {
    // Two limits apply: first the number of characters, then the bytes, where a Chinese character
    // takes two.
    return fixedField(firstCharacters(name, kMaxCharacters), kRecordLength);
}

StoreStatus NameFile::writeName(int port, const QString& name) {
    return file_.write(port + 1, record(name));
}

}  // namespace store
