#include "month_deletion.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <optional>

#include "record_query.h"

namespace records {

namespace {

QByteArray nativePath(const QString& path) { return QFile::encodeName(path); }

// The process umask decides who else may write (group-writable in a shared data directory).
int openFile(const QString& path, int flags, mode_t mode = 0666) {
    int fd;
    do {
        fd = ::open(nativePath(path).constData(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool writeAllTo(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

bool syncFd(int fd) { return ::fsync(fd) == 0; }

bool copyDurably(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) return false;
    const int fd = openFile(to, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0) return false;
    bool ok = true;
    while (ok && !source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        ok = !chunk.isEmpty() && writeAllTo(fd, chunk);
    }
    ok = ok && syncFd(fd);
    ok = (::close(fd) == 0) && ok;
    return ok;
}

// The kept records exactly as they are on disk, so that bytes that do not decode survive too;
// nullopt when the file cannot be read whole.
std::optional<QByteArray> keptBytes(const store::CallRecordFile& file, const QString& year,
                                    const QString& month, DeletionResult& result) {
    constexpr int kLength = store::CallRecord::kLength;
    const qint64 count = file.callRecordCount() - 1;
    QFile whole(file.path());
    if (!whole.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray all = whole.read(count * kLength);
    // A half record at the end counts as a record (the count rounds); it is read as far as it goes.
    if (all.size() < std::min(count * kLength, whole.size())) return std::nullopt;
    all.append(count * kLength - all.size(), ' ');
    QByteArray kept;
    kept.reserve(all.size());
    for (qint64 n = 0; n < count; ++n) {
        const QByteArray record = all.mid(n * kLength, kLength);
        if (belongsToMonth(year, month, store::CallRecord::fromBytes(record))) {
            ++result.deleted;
            continue;
        }
        kept += record;
        ++result.kept;
    }
    return kept;
}

}  // namespace

bool PosixDeletionFileOps::exists(const QString& path) {
    return ::access(nativePath(path).constData(), F_OK) == 0;
}

bool PosixDeletionFileOps::remove(const QString& path) {
    return ::unlink(nativePath(path).constData()) == 0 || errno == ENOENT;
}

bool PosixDeletionFileOps::writeDurably(const QString& path, const QByteArray& bytes) {
    const int fd = openFile(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0) return false;
    bool ok = writeAllTo(fd, bytes) && syncFd(fd);
    ok = (::close(fd) == 0) && ok;
    return ok;
}

bool PosixDeletionFileOps::keepBackup(const QString& file, const QString& backup) {
    if (::link(nativePath(file).constData(), nativePath(backup).constData()) == 0) return true;
    // File systems without hard links get a copy; a half-made copy is never left behind.
    if (copyDurably(file, backup)) return true;
    ::unlink(nativePath(backup).constData());
    return false;
}

bool PosixDeletionFileOps::replace(const QString& from, const QString& to) {
    return ::rename(nativePath(from).constData(), nativePath(to).constData()) == 0;
}

bool PosixDeletionFileOps::syncDirectory(const QString& dir) {
    const int fd = openFile(dir, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    const bool ok = syncFd(fd);
    ::close(fd);
    return ok;
}

namespace {

// Runs the rewrite while the record file is held; the caller reopens and releases it.
DeletionStep rewrite(store::CallRecordFile& file, const QByteArray& kept, DeletionFileOps& ops) {
    const QString dat = file.path();
    const QString tmp = file.tmpPath();
    const QString bak = file.bakPath();
    const QString newBak = file.newBakPath();
    const QString dir = QFileInfo(dat).absolutePath();
    if (ops.exists(tmp) && !ops.remove(tmp)) return DeletionStep::ClearTemporary;
    if (!ops.writeDurably(tmp, kept)) return DeletionStep::WriteTemporary;
    if (ops.exists(newBak) && !ops.remove(newBak)) return DeletionStep::ClearBackup;
    if (!ops.keepBackup(dat, newBak)) return DeletionStep::KeepBackup;
    if (!ops.replace(newBak, bak)) return DeletionStep::ReplaceBackup;
    if (!ops.syncDirectory(dir)) return DeletionStep::SyncBackup;
    file.close();
    if (!ops.replace(tmp, dat)) return DeletionStep::Replace;
    // The new file is in place; a directory that cannot be synced now cannot undo that.
    ops.syncDirectory(dir);
    return DeletionStep::None;
}

}  // namespace

DeletionResult deleteMonth(store::CallRecordFile& file, const QString& year, const QString& month,
                           DeletionFileOps& ops) {
    DeletionResult result;
    file.hold();
    const std::optional<QByteArray> kept = keptBytes(file, year, month, result);
    result.failedAt = kept ? rewrite(file, *kept, ops) : DeletionStep::ReadRecords;
    if (!result.done() && ops.exists(file.tmpPath())) ops.remove(file.tmpPath());
    if (!result.done() && ops.exists(file.newBakPath())) ops.remove(file.newBakPath());
    // Past this point the backup is another name of the file that stays in use: records
    // appended to it later would change the backup too, so it becomes a copy of its own.
    if (result.failedAt == DeletionStep::SyncBackup || result.failedAt == DeletionStep::Replace)
        file.detachBackup();
    // A file that cannot be opened again is retried by the next append; the queued records wait.
    file.open();
    file.release();
    if (!result.done()) result.deleted = 0;
    return result;
}

}  // namespace records
