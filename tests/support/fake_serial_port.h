// A scriptable serial port for tests: feed received bytes, read what was written, fail the next
// open.
#pragma once

#include <QVector>
#include <optional>

#include "platform/serial_port.h"

namespace testing_support {

class FakeSerialPort final : public platform::SerialPort {
  public:
    platform::OpenResult open(const QString& device,
                              const platform::LineSettings& settings) override {
        openedDevice = device;
        lastSettings = settings;
        ++openCount;
        const platform::OpenResult result = nextOpen.value_or(platform::OpenResult::Opened);
        nextOpen.reset();
        open_ = result == platform::OpenResult::Opened;
        lockName_ = result == platform::OpenResult::StaleLock ? staleLock : QString();
        return result;
    }
    QString staleLockName() const override { return lockName_; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    qint64 bytesAvailable() const override { return pending_.size(); }
    QByteArray read(qint64 maxBytes) override {
        QByteArray taken = pending_.left(maxBytes);
        pending_.remove(0, taken.size());
        return taken;
    }
    void write(const QByteArray& bytes) override {
        if (open_) writes.push_back(bytes);
    }
    // Remembered only: the fake hands every byte over as it is fed.
    void gatherFor(int bytes) override { gatherRequests.push_back(bytes); }

    // Bytes arriving from the switch; raises the receive signal.
    void feed(const QByteArray& bytes) {
        pending_ += bytes;
        emit bytesReceived();
    }
    // Everything written so far, as one byte string.
    QByteArray written() const {
        QByteArray all;
        for (const auto& w : writes) all += w;
        return all;
    }
    void clearWrites() { writes.clear(); }

    std::optional<platform::OpenResult> nextOpen;
    // The lock file a StaleLock open names.
    QString staleLock = QStringLiteral("LCK..ttyS0");
    QVector<QByteArray> writes;
    QVector<int> gatherRequests;
    QString openedDevice;
    platform::LineSettings lastSettings;
    int openCount = 0;

  private:
    bool open_ = false;
    QByteArray pending_;
    QString lockName_;
};

}  // namespace testing_support
