#include "call_record_file.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool syncPath(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool sameFile(const QString& a, const QString& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool renamePath(const QString& from, const QString& to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Appends the bytes to the file at path and forces them onto the disk; on failure the file keeps
// its old length.
bool appendDurably(const QString& path, const QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    struct stat before {};
    const bool known = ::fstat(fd, &before) == 0;
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, bytes.size() - written);
        if (n <= 0) break;
        written += n;
    }
    bool ok = written == bytes.size() && ::fsync(fd) == 0;
    if (!ok && known) {
        if (::ftruncate(fd, before.st_size) != 0) ok = false;
    }
    ok = ::close(fd) == 0 && ok;
    return ok;
}

}  // namespace

bool CallRecordFile::restoreBackup() {
    // Copied under the temporary name and renamed, so that a crash during the copy never leaves
    // a partial huadan.dat that the next start would take for the real one.
    QFile::remove(tmpPath());
    const bool ok = QFile::copy(bakPath(), tmpPath()) && syncPath(tmpPath(), O_RDONLY) &&
                    ::rename(QFile::encodeName(tmpPath()).constData(),
                             QFile::encodeName(path()).constData()) == 0;
    if (!ok) {
        QFile::remove(tmpPath());
        return false;
    }
    syncPath(QFileInfo(path()).absolutePath(), O_RDONLY | O_DIRECTORY);
    return true;
}

void CallRecordFile::detachBackup() {
    if (!sameFile(path(), bakPath())) return;
    QFile::remove(newBakPath());
    const bool copied = QFile::copy(path(), newBakPath()) && syncPath(newBakPath(), O_RDONLY) &&
                        renamePath(newBakPath(), bakPath());
    if (!copied) {
        QFile::remove(newBakPath());
        ::unlink(QFile::encodeName(bakPath()).constData());
    }
    syncPath(QFileInfo(path()).absolutePath(), O_RDONLY | O_DIRECTORY);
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
    appendPendingFile();
    return StoreStatus::Ok;
}

void CallRecordFile::noteTornTail() {
    if (file_.size() % kRecordLength != 0) tornTail_ = true;
}

void CallRecordFile::appendPendingFile() {
    recoveredPending_ = 0;
    if (!file_.isWritable() || !QFile::exists(pendingPath())) return;
    QFile pending(pendingPath());
    if (!pending.open(QIODevice::ReadOnly)) return;
    QByteArray bytes = pending.readAll();
    pending.close();
    // A record cut short by a crash while it was saved is kept, padded like a torn tail.
    if (const qsizetype torn = bytes.size() % kRecordLength; torn != 0)
        bytes.append(kRecordLength - torn, ' ');
    if (!bytes.isEmpty()) {
        if (file_.writeAt(callRecordCount(), bytes, ' ') != StoreStatus::Ok) return;
        if (file_.sync() != StoreStatus::Ok) return;
    }
    recoveredPending_ = static_cast<int>(bytes.size() / kRecordLength);
    QFile::remove(pendingPath());
    syncPath(QFileInfo(path()).absolutePath(), O_RDONLY | O_DIRECTORY);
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
    syncPath(QFileInfo(path).absolutePath(), O_RDONLY | O_DIRECTORY);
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
