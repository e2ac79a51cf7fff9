#include "qt_serial_port.h"

#include "serial_lock.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// Whether this process is refused read and write access to the device by its mode and owner,
// as opposed to another program holding it.
bool accessDenied(const QString& device) {
    const QByteArray path = device.toLocal8Bit();
    return ::access(path.constData(), R_OK | W_OK) != 0 && errno == EACCES;
}

OpenResult classify(const QSerialPort& port, const QString& device) {
    switch (port.error()) {
        case QSerialPort::NoError:
            return OpenResult::Opened;
        case QSerialPort::DeviceNotFoundError:
            return OpenResult::Invalid;
        case QSerialPort::PermissionError: {
            // The device's mode refusing this user is a missing permission; another program
            // holding the device shows as a lock or busy failure.
            if (accessDenied(device)) return OpenResult::NoPermission;
            const QString text = port.errorString();
            if (text.contains(QLatin1String("locking"), Qt::CaseInsensitive) ||
                text.contains(QLatin1String("busy"), Qt::CaseInsensitive))
                return OpenResult::Busy;
            return OpenResult::OtherError;
        }
        case QSerialPort::OpenError:
            return OpenResult::Busy;
        default:
            return OpenResult::OtherError;
    }
}

}  // namespace

QtSerialPort::QtSerialPort(QObject* parent) : SerialPort(parent) {
    connect(&port_, &QSerialPort::readyRead, this, &SerialPort::bytesReceived);
    connect(&port_, &QSerialPort::errorOccurred, this, &QtSerialPort::onError);
    reopenTimer_.setInterval(kReopenIntervalMs);
    connect(&reopenTimer_, &QTimer::timeout, this, &QtSerialPort::tryReopen);
    // The wait ends when the awaited bytes can have arrived, not a few percent later.
    gatherTimer_.setSingleShot(true);
    gatherTimer_.setTimerType(Qt::PreciseTimer);
    connect(&gatherTimer_, &QTimer::timeout, this, &QtSerialPort::endGathering);
}

QtSerialPort::~QtSerialPort() { close(); }

OpenResult QtSerialPort::open(const QString& device, const LineSettings& settings) {
    close();
    device_ = device;
    settings_ = settings;
    const OpenResult result = openConfigured();
    // A device that is missing or held now (an adapter plugged in later, a switch line started
    // later) is tried again, as after a loss in the middle of a run.
    if (result != OpenResult::Opened) reopenTimer_.start();
    return result;
}

OpenResult QtSerialPort::openConfigured() {
    // Opened, locked and named by the device a link stands for, looked up at every try: a USB
    // adapter plugged in again may come back under another name behind the same link.
    const QString device = resolvedSerialDevice(device_);
    port_.setPortName(device);
    port_.setBaudRate(settings_.baudRate);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(settings_.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    staleLockName_.clear();
    if (!port_.open(QIODevice::ReadWrite)) {
        OpenResult result = classify(port_, device);
        port_.clearError();
        if (result == OpenResult::Busy) {
            // A lock the library could not clear itself: a dead process's file this user may
            // not delete.
            const StaleLock stale = findStaleLock(device, serialLockDirectories());
            if (!stale.name.isEmpty()) {
                staleLockName_ = stale.name;
                result = OpenResult::StaleLock;
            }
        }
        return result == OpenResult::Opened ? OpenResult::OtherError : result;
    }
    port_.clear();  // both buffers start empty
    port_.clearError();
    // QSerialPort reads the device whenever its watch says bytes wait, one wake-up for each byte
    // at 2400 baud. It has no call to pause that watch, which is its own child: found by kind.
    readWatch_ = nullptr;
    for (QSocketNotifier* watch :
         port_.findChildren<QSocketNotifier*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (watch->type() == QSocketNotifier::Read && watch->socket() == port_.handle())
            readWatch_ = watch;
    }
    return OpenResult::Opened;
}

int QtSerialPort::lineTimeMs(int bytes, const LineSettings& settings) {
    // A start bit, eight data bits and the stop bits.
    const qint64 bits = qint64(bytes) * (1 + 8 + settings.stopBits);
    return int((bits * 1000 + settings.baudRate - 1) / settings.baudRate);
}

void QtSerialPort::gatherFor(int bytes) {
    if (bytes <= 0 || !port_.isOpen() || gatherTimer_.isActive()) return;
    // Bytes already taken by the library but not read are reported at once, as before.
    if (!readWatch_ || !readWatch_->isEnabled() || port_.bytesAvailable() > 0) return;
    readWatch_->setEnabled(false);
    gatherTimer_.start(lineTimeMs(bytes + kGatherSlackBytes, settings_));
}

void QtSerialPort::endGathering() {
    // What arrived meanwhile is reported as soon as the event loop looks at the device again.
    if (readWatch_ && port_.isOpen()) readWatch_->setEnabled(true);
}

void QtSerialPort::close() {
    reopenTimer_.stop();
    gatherTimer_.stop();
    if (!port_.isOpen()) return;
    port_.flush();
    port_.waitForBytesWritten(200);
    port_.close();
}

void QtSerialPort::write(const QByteArray& bytes) {
    if (!port_.isOpen()) return;
    port_.write(bytes);
}

void QtSerialPort::onError(QSerialPort::SerialPortError error) {
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError) return;
    // Left open, the port reports the same error in a tight loop: close and come back later.
    port_.clearError();
    gatherTimer_.stop();
    if (port_.isOpen()) port_.close();
    if (!reopenTimer_.isActive()) {
        reopenTimer_.start();
        emit lineLost();
    }
}

void QtSerialPort::tryReopen() {
    if (openConfigured() != OpenResult::Opened) return;
    reopenTimer_.stop();
    emit lineRestored();
}

}  // namespace platform
