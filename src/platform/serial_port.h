// The serial line to the switch as the console needs it: open with a result, read what waits,
// write, and a receive signal.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace platform {

// NoPermission: the device exists but this user may not open it (not in the dialout group).
// StaleLock: a lock file of a process that no longer runs holds the device, and this user may not
// remove it (another user's, in the sticky lock directory).
enum class OpenResult { Opened, Busy, Invalid, NoPermission, StaleLock, OtherError };

struct LineSettings {
    int baudRate = 2400;
    int stopBits = 1;  // 1 at start-up, 2 after a port choice
};

class SerialPort : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    ~SerialPort() override = default;

    virtual OpenResult open(const QString& device, const LineSettings& settings) = 0;
    // Sends what is queued, then closes.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual qint64 bytesAvailable() const = 0;
    // Takes at most maxBytes of the received bytes, oldest first.
    virtual QByteArray read(qint64 maxBytes) = 0;
    // Queues all bytes for sending; dropped without error while the port is closed.
    virtual void write(const QByteArray& bytes) = 0;
    // The name of the stale lock file the last open met (LCK..ttyS0); empty otherwise.
    virtual QString staleLockName() const { return {}; }
    // Fewer than this many further bytes can be of no use to the reader: the port may let them
    // gather and report them together once that many can have arrived at the line's rate, rather
    // than waking the program for each. Bytes already waiting are reported as before; nothing is
    // lost or held longer than that. Ports that cannot wait report every byte as it comes.
    virtual void gatherFor(int bytes) { (void)bytes; }

  signals:
    // Bytes wait to be read.
    void bytesReceived();
    // The line went away; the port closed itself and will try to come back.
    void lineLost();
    // The port opened after a loss, or after an open that failed.
    void lineRestored();
};

}  // namespace platform
