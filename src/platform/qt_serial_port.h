// The serial line on QSerialPort, closing on line errors and reopening the same device every 2 s;
// a device that cannot be opened at first is tried every 2 s as well.
#pragma once

#include <QSerialPort>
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

    static constexpr int kReopenIntervalMs = 2000;

  private:
    void onError(QSerialPort::SerialPortError error);
    void tryReopen();
    OpenResult openConfigured();

    QSerialPort port_;
    QTimer reopenTimer_;
    QString device_;
    LineSettings settings_;
    QString staleLockName_;
};

}  // namespace platform
