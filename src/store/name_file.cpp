#include "name_file.h"

#include <QDir>

#include "gbk.h"

namespace store {

NameFile::NameFile(const QString& dataDir)
    : file_(QDir(dataDir).filePath(QStringLiteral("tamsor.dat")), kRecordLength) {}

StoreStatus NameFile::open() {
    const bool existed = QFile::exists(file_.path());
    if (const StoreStatus s = file_.open(); s != StoreStatus::Ok) return s;
    if (existed) return StoreStatus::Ok;
    return file_.write(kCreatedRecords,
                       QByteArray(kRecordLength, ' '));  // fills 1..450 with blanks
}

QString NameFile::name(int port) const {
    ++readCount_;
    // Records written by other tools are padded with NULs as often as with blanks; the name ends
    // at the first.
    QString text = fieldText(file_.read(port + 1));
    const qsizetype padding = text.indexOf(QChar(0));
    if (padding >= 0) text.truncate(padding);
    return text.trimmed();
}

QByteArray NameFile::record(const QString& name) {
    return fixedField(firstCharacters(name, kMaxCharacters), kRecordLength);
}

StoreStatus NameFile::writeName(int port, const QString& name) {
    return file_.write(port + 1, record(name));
}

}  // namespace store
