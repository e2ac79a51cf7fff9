#include "call_record_file.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include "durable_file.h"
#include "gbk.h"

namespace store {

QByteArray CallRecord::toBytes() const {
    return fixedField(calling, 8) + fixedField(called, 8) + fixedField(start, 20) +
           fixedField(end, 20);
}

namespace {

// ASCII reads the same in GBK; only other bytes need the (costly) converter.
QString recordField(const QByteArray& bytes, qsizetype offset, qsizetype width) {
    const QByteArray field = bytes.mid(offset, width);
    for (const char c : field)
        if (static_cast<unsigned char>(c) >= 0x80) return fieldText(field);
    return QString::fromLatin1(field);
}

}  // namespace

CallRecord CallRecord::fromBytes(const QByteArray& bytes) {
    return {recordField(bytes, 0, 8), recordField(bytes, 8, 8), recordField(bytes, 16, 20),
            recordField(bytes, 36, 20)};
}

CallRecordFile::CallRecordFile(const QString& dataDir)
    : file_(QDir(dataDir).filePath(QStringLiteral("huadan.dat")), kRecordLength) {}

QString CallRecordFile::tmpPath() const {
    return QFileInfo(file_.path()).dir().filePath(QStringLiteral("huadan.tmp"));
}
QString CallRecordFile::bakPath() const {
    return QFileInfo(file_.path()).dir().filePath(QStringLiteral("huadan.bak"));
}
QString CallRecordFile::newBakPath() const {
    return QFileInfo(file_.path()).dir().filePath(QStringLiteral("huadan.bak.new"));
}
QString CallRecordFile::pendingPath() const {
    return QFileInfo(file_.path()).dir().filePath(QStringLiteral("huadan.pending"));
}

namespace {

QString folderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

// A time field as the console writes it: "yyyy-MM-dd hh:mm:ss", padded with spaces.
bool isRecordTime(const QByteArray& field) {
    const QByteArray text = field.trimmed();
    return text.size() == 19 &&
           QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm:ss"))
               .isValid();
}

// A number field: GBK text ("外线" included) without control bytes.
bool isRecordText(const QByteArray& field) {
    for (const char c : field)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return !fieldText(field).contains(QChar::ReplacementCharacter);
}

}  // namespace

bool CallRecord::readsAsRecord(const QByteArray& bytes) {
    return bytes.size() == kLength && isRecordText(bytes.mid(0, 8)) &&
           isRecordText(bytes.mid(8, 8)) && isRecordTime(bytes.mid(16, 20)) &&
           isRecordTime(bytes.mid(36, 20));
}

bool CallRecordFile::restoreBackup() {
    // Copied under the temporary name and renamed, so that a crash during the copy never leaves
    // a partial huadan.dat that the next start would take for the real one.
    QFile::remove(tmpPath());
    const bool ok = copyDurably(bakPath(), tmpPath()) && renameFile(tmpPath(), path());
    if (!ok) {
        QFile::remove(tmpPath());
        return false;
    }
    syncDirectory(folderOf(path()));
    return true;
}

void CallRecordFile::detachBackup() {
    if (!sameFile(path(), bakPath())) return;
    QFile::remove(newBakPath());
    const bool copied = copyDurably(path(), newBakPath()) && renameFile(newBakPath(), bakPath());
    if (!copied) {
        QFile::remove(newBakPath());
        QFile::remove(bakPath());
    }
    syncDirectory(folderOf(path()));
}

StoreStatus CallRecordFile::open() {
    if (file_.isOpen()) return StoreStatus::Ok;
    if (QFile::exists(tmpPath())) QFile::remove(tmpPath());
    if (QFile::exists(newBakPath())) QFile::remove(newBakPath());
    // A deletion stopped after linking the backup leaves it as a second name of huadan.dat,
    // which the next records would change too.
    detachBackup();
    // Creating an empty huadan.dat beside an unrestored backup would hide the backup's records.
    if (!QFile::exists(path()) && QFile::exists(bakPath()) && !restoreBackup())
        return StoreStatus::OpenFailed;
    if (const StoreStatus s = file_.open(); s != StoreStatus::Ok) return s;
    noteTornTail();
    recoveredPending_ = 0;
    damagedPending_.clear();
    appendPendingFile();
    return StoreStatus::Ok;
}

void CallRecordFile::noteTornTail() {
    if (file_.size() % kRecordLength != 0) tornTail_ = true;
}

bool CallRecordFile::appendPendingFile() {
    if (!QFile::exists(pendingPath())) return true;
    if (!file_.isWritable()) return false;
    QFile pending(pendingPath());
    if (!pending.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = pending.readAll();
    pending.close();
    // Only whole records that read as records go in; anything else in the file (a record cut
    // short by a crash while it was saved, bytes that are no record) keeps the file aside.
    QByteArray whole;
    bool damaged = bytes.size() % kRecordLength != 0;
    for (qsizetype at = 0; at + kRecordLength <= bytes.size(); at += kRecordLength) {
        const QByteArray record = bytes.mid(at, kRecordLength);
        if (CallRecord::readsAsRecord(record))
            whole += record;
        else
            damaged = true;
    }
    if (!whole.isEmpty()) {
        if (file_.writeAt(callRecordCount(), whole, ' ') != StoreStatus::Ok) return false;
        file_.sync();
    }
    recoveredPending_ += static_cast<int>(whole.size() / kRecordLength);
    if (damaged) {
        damagedPending_ = moveAsideDamaged(pendingPath(), QDateTime::currentDateTime().toString(
                                                              QStringLiteral("yyyyMMdd-HHmmss")));
        // Where it cannot be moved it stays: its records are in, so it must not be read again.
        if (damagedPending_.isEmpty()) QFile::remove(pendingPath());
    } else {
        QFile::remove(pendingPath());
    }
    syncDirectory(folderOf(path()));
    return true;
}

bool CallRecordFile::reopenIfReplaced() {
    if (!file_.isOpen()) return false;
    struct stat held {};
    struct stat named {};
    const bool same = ::fstat(file_.handle(), &held) == 0 &&
                      ::stat(QFile::encodeName(path()).constData(), &named) == 0 &&
                      held.st_dev == named.st_dev && held.st_ino == named.st_ino;
    if (same) return false;
    // Records written through the old handle would go to a file nobody sees again.
    file_.close();
    fileReplaced_ = true;
    if (file_.open() == StoreStatus::Ok) noteTornTail();
    return true;
}

void CallRecordFile::close() { file_.close(); }

qint64 CallRecordFile::callRecordCountForSize(qint64 bytes) {
    // Rounding up: a torn last record is never written over.
    return (bytes + kRecordLength - 1) / kRecordLength + 1;
}

qint64 CallRecordFile::callRecordCount() const { return callRecordCountForSize(file_.size()); }

StoreStatus CallRecordFile::append(const CallRecord& record) {
    pending_.push_back(record);
    return retryPending();
}

StoreStatus CallRecordFile::retryPending() {
    if (held_) return pending_.empty() ? StoreStatus::Ok : StoreStatus::WriteFailed;
    if (pending_.empty()) return StoreStatus::Ok;
    reopenIfReplaced();
    if (!file_.isOpen() || !file_.isWritable()) {
        file_.close();
        if (const StoreStatus s = file_.open(); s != StoreStatus::Ok) return s;
    }
    // Records saved at an exit while the file could not take them are older than any queued
    // now: they go first, or the queue waits.
    if (!appendPendingFile()) return StoreStatus::WriteFailed;
    while (!pending_.empty()) {
        if (const StoreStatus s = file_.write(callRecordCount(), pending_.front().toBytes());
            s != StoreStatus::Ok)
            return s;
        // Written and flushed to the system: writing it again would duplicate it, so a failing
        // disk sync is not a reason to keep it queued.
        pending_.pop_front();
        file_.sync();
    }
    return StoreStatus::Ok;
}

StoreStatus CallRecordFile::savePendingTo(const QString& path) {
    if (pending_.empty()) return StoreStatus::Ok;
    QByteArray bytes;
    for (const CallRecord& record : pending_) bytes += record.toBytes();
    if (!appendDurably(path, bytes)) return StoreStatus::WriteFailed;
    pending_.clear();
    syncDirectory(folderOf(path));
    return StoreStatus::Ok;
}

StoreStatus CallRecordFile::release() {
    held_ = false;
    return retryPending();
}

CallRecord CallRecordFile::read(qint64 n) const { return CallRecord::fromBytes(file_.read(n)); }

QVector<CallRecord> CallRecordFile::readAll() const {
    // One read of the whole file: records are flushed as they are written, so a second handle
    // sees them all.
    QVector<CallRecord> records;
    const qint64 count = callRecordCount() - 1;
    if (count <= 0) return records;
    QByteArray bytes;
    if (QFile whole(path()); whole.open(QIODevice::ReadOnly))
        bytes = whole.read(count * kRecordLength);
    records.reserve(count);
    for (qint64 n = 0; n < count; ++n) {
        QByteArray record = bytes.mid(n * kRecordLength, kRecordLength);
        if (record.size() < kRecordLength) record.append(kRecordLength - record.size(), ' ');
        records.push_back(CallRecord::fromBytes(record));
    }
    return records;
}

}  // namespace store
