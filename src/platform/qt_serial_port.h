// The serial line on QSerialPort, closing on line errors and reopening the same device every 2 s;
// a device that cannot be opened at first is tried every 2 s as well.
#pragma once

#include <QPointer>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTimer>

#include "serial_port.h"

namespace platform {

class QtSerialPort final : public SerialPort {
    Q_OBJECT
  public:
    explicit QtSerialPort(QObject* parent = nullptr);
    ~QtSerialPort() override;

    OpenResult open(const QString& device, const LineSettings& settings) override;
    void close() override;
    bool isOpen() const override { return port_.isOpen(); }
    qint64 bytesAvailable() const override { return port_.bytesAvailable(); }
    QByteArray read(qint64 maxBytes) override { return port_.read(maxBytes); }
    void write(const QByteArray& bytes) override;
    QString staleLockName() const override { return staleLockName_; }
    void gatherFor(int bytes) override;
    // Bytes come a little behind their time on the line (a USB adapter hands them over in bursts,
    // the simulator paces by its timer): a gather lasts one byte longer than the bytes it waits
    // for, so that the last of them is taken in the same wake-up rather than in one of its own.
    static constexpr int kGatherSlackBytes = 1;
    // Whether received bytes are being left to gather (see gatherFor).
    bool isGathering() const { return gatherTimer_.isActive(); }
    // How long the given number of bytes take on the line, in whole milliseconds rounded up.
    static int lineTimeMs(int bytes, const LineSettings& settings);

    static constexpr int kReopenIntervalMs = 2000;

  private:
    void onError(QSerialPort::SerialPortError error);
    void tryReopen();
    OpenResult openConfigured();
    void endGathering();

    QSerialPort port_;
    QTimer reopenTimer_;
    QTimer gatherTimer_;
    // The library's watch on the device for received bytes; found after each open, null if the
    // library keeps none that can be told apart (then every byte is reported as it comes).
    QPointer<QSocketNotifier> readWatch_;
    QString device_;
    LineSettings settings_;
    QString staleLockName_;
};

}  // namespace platform
