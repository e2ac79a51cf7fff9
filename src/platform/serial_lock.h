// The lock files serial programs leave in the system's lock directory (LCK..ttyS0 and the like),
// looked at when a port cannot be opened because of one.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The directories the serial port library looks in for lock files, in its order.
QStringList serialLockDirectories();

// "LCK..ttyS0" for /dev/ttyS0, "LCK..pts_3" for /dev/pts/3: the lock file's name for a device.
QString serialLockFileName(const QString& device);
// The device a configured path stands for: a link (/dev/serial/by-id/..., as the installer is
// told to use) is followed to the device it names, so that the console opens and locks the same
// device, under the same lock file name, as any other program opening it by its real name. A path
// that does not exist (yet) stays as it is.
QString resolvedSerialDevice(const QString& configured);

// The lock file a device has, as found in the first of the directories holding one.
struct SerialLockFile {
    enum class State {
        None,        // no lock file
        Held,        // its process runs: the device is in use
        Stale,       // its process is gone
        Unreadable,  // no process id can be read from it
    };
    State state = State::None;
    QString name;
    QString path;
    qint64 pid = 0;
};

SerialLockFile readSerialLock(const QString& device, const QStringList& directories);

struct StaleLock {
    // The lock file's name, empty when no stale lock was found.
    QString name;
    QString path;
    qint64 pid = 0;
};

// A lock file for the device, in the first of the directories holding one, whose process no longer
// runs. A lock of a running process, an unreadable one or none at all gives an empty result.
StaleLock findStaleLock(const QString& device, const QStringList& directories);

// Whether a process with this id runs (of any user).
bool processRuns(qint64 pid);

}  // namespace platform
