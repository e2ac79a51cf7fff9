/*
 * Wraps the POSIX calls for writing, syncing and renaming so that callers get a plain success or
 * failure. The writers open a descriptor, loop until every byte is accepted, fsync, and report
 * success only if closing worked too. Replacing a file takes several calls in order: write the new
 * contents under another name, rename it over the old file, then sync the folder so that the
 * rename itself lasts.
 */
#include "durable_file.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace store {

namespace {

QByteArray nativePath(const QString& path) { return QFile::encodeName(path); }

int openFile(const QString& path, int flags, mode_t mode = 0666) {
    int fd;
    do {
        fd = ::open(nativePath(path).constData(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// write() may take only part of the data, so the loop goes on from what was accepted. A signal is
// no failure, but a result of 0 is, or the loop might never end.
bool writeAllTo(int fd, const char* data, qint64 size) {
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

bool syncPath(const QString& path, int flags) {
    const int fd = openFile(path, flags);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

bool appendDurably(const QString& path, const QByteArray& bytes) {
    const int fd = openFile(path, O_WRONLY | O_CREAT | O_APPEND);
    if (fd < 0) return false;
    // The length before writing is what a failed append is cut back to: if 30 bytes of a 56-byte
    // record reach a 112-byte file, it returns to 112.
    struct stat before {};
    const bool known = ::fstat(fd, &before) == 0;
    bool ok = writeAllTo(fd, bytes.constData(), bytes.size()) && ::fsync(fd) == 0;
    if (!ok && known && ::ftruncate(fd, before.st_size) != 0) ok = false;
    // close() stands first so that the descriptor is released after a failure as well.
    ok = ::close(fd) == 0 && ok;
    return ok;
}

// The old contents are gone as soon as the file is opened, so a file that must survive a failure
// is written under another name first, as setIniValues does.
bool writeDurably(const QString& path, const QByteArray& bytes) {
    const int fd = openFile(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0) return false;
    bool ok = writeAllTo(fd, bytes.constData(), bytes.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

bool copyDurably(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) return false;
    const int fd = openFile(to, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0) return false;
    bool ok = true;
    while (ok && !source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        // An empty chunk before the end of the source means a read error, which must not pass for
        // a finished copy.
        ok = !chunk.isEmpty() && writeAllTo(fd, chunk.constData(), chunk.size());
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) ::unlink(nativePath(to).constData());
    return ok;
}

void prepareDatabaseFile(const QString& path) {
    // WriteOnly would empty an existing file, hence the test first.
    if (!QFileInfo::exists(path)) QFile(path).open(QIODevice::WriteOnly);
}

bool syncFile(const QString& path) { return syncPath(path, O_RDONLY); }

bool syncDirectory(const QString& dir) { return syncPath(dir, O_RDONLY | O_DIRECTORY); }

bool renameFile(const QString& from, const QString& to) {
    return ::rename(nativePath(from).constData(), nativePath(to).constData()) == 0;
}

// Inode numbers are unique only within one device, so both are compared. If either path cannot be
// examined the answer is false.
bool sameFile(const QString& a, const QString& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(nativePath(a).constData(), &sa) == 0 &&
           ::stat(nativePath(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

QString moveAsideDamaged(const QString& path, const QString& stamp) {
    const QString base = path + QStringLiteral(".damaged-") + stamp;
    QString target = base;
    // rename() would replace an earlier file of that name, so a taken name gets "-2", then "-3"
    // and so on.
    for (int n = 2; QFileInfo::exists(target); ++n) target = base + QStringLiteral("-%1").arg(n);
    if (!renameFile(path, target)) return {};
    syncDirectory(QFileInfo(path).absolutePath());
    return target;
}

}  // namespace store
