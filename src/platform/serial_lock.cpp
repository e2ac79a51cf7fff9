/*
 * Judges from a device's lock file whether the process named in it still runs. readSerialLock()
 * derives the file name from the device path, takes the first directory holding it and asks
 * processRuns() about the id inside; findStaleLock() passes on only locks whose process is gone.
 * Links are not followed in that lookup, so a configured path has to go through
 * resolvedSerialDevice() first.
 */
#include "serial_lock.h"

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace platform {

QStringList serialLockDirectories() {
    return {QStringLiteral("/var/lock"),
            QStringLiteral("/etc/locks"),
            QStringLiteral("/var/spool/locks"),
            QStringLiteral("/var/spool/uucp"),
            QStringLiteral("/tmp"),
            QStringLiteral("/var/tmp"),
            QStringLiteral("/var/lock/lockdev"),
            QStringLiteral("/run/lock")};
}

QString serialLockFileName(const QString& device) {
    QString name = device;
    if (name.startsWith(QLatin1String("/dev/"))) name.remove(0, 5);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("LCK..") + name;
}

QString resolvedSerialDevice(const QString& configured) {
    const QString real = QFileInfo(configured).canonicalFilePath();
    return real.isEmpty() ? configured : real;
}

bool processRuns(qint64 pid) {
    // To kill(), zero and negative ids mean process groups, so an id of 0 in a lock file would
    // otherwise count as running.
    if (pid <= 0) return false;
    // Another user's process answers EPERM: it runs all the same.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

SerialLockFile readSerialLock(const QString& device, const QStringList& directories) {
    const QString name = serialLockFileName(device);
    for (const QString& dir : directories) {
        const QString path = QDir(dir).filePath(name);
        if (!QFileInfo::exists(path)) continue;
        // Starts as Unreadable so that the early returns below, for a file that cannot be opened
        // or holds no number, already carry the right state.
        SerialLockFile lock{SerialLockFile::State::Unreadable, name, path, 0};
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return lock;
        // The first line holds the process id, alone or padded (both lock file styles).
        bool ok = false;
        const qint64 pid = file.readLine(64).trimmed().toLongLong(&ok);
        if (!ok) return lock;
        lock.pid = pid;
        lock.state = processRuns(pid) ? SerialLockFile::State::Held : SerialLockFile::State::Stale;
        // The first file found decides, even when stale; later directories are not searched.
        return lock;
    }
    return {};
}

StaleLock findStaleLock(const QString& device, const QStringList& directories) {
    const SerialLockFile lock = readSerialLock(device, directories);
    if (lock.state != SerialLockFile::State::Stale) return {};
    return {lock.name, lock.path, lock.pid};
}

}  // namespace platform
