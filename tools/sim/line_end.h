// The switch's end of the serial line: a pseudo-terminal master (or a device), read on demand,
// written at line rate.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

#include "terminal_access.h"

namespace switchsim {

struct LineOptions {
    int baudRate = 2400;  // 10 bits a byte: start, 8 data, stop
    bool paced = true;
};

class LineEnd : public QObject {
    Q_OBJECT
  public:
    explicit LineEnd(LineOptions options, QObject* parent = nullptr);
    ~LineEnd() override;

    // Creates a raw pseudo-terminal pair; the console opens consolePath(). Empty string on success.
    QString openPty();
    // Uses a device that already exists (a serial port, or one end of a pair made elsewhere).
    QString openDevice(const QString& path);
    QString consolePath() const { return consolePath_; }
    // Gives the pseudo-terminal's console side the group and mode; the reason when it cannot.
    QString grantAccess(const TerminalAccess& access);

    // Queues one frame; it goes out whole, after everything queued before it. done runs once its
    // last byte has been written to the line.
    void send(const QByteArray& frame, std::function<void()> done = {});
    bool isIdle() const { return queue_.empty(); }
    qint64 nanosecondsPerByte() const;

  signals:
    void received(const QByteArray& bytes);
    void frameWritten(const QByteArray& frame);
    // Nobody read the line for a while; the unread bytes were dropped, as on a line without a
    // listener.
    void stalledBytesDropped(int count);

  private:
    struct Item {
        QByteArray frame;
        qsizetype written = 0;
        std::function<void()> done;
    };

    void watch(int fd);
    void onReadable();
    void pump();
    // Writes up to max bytes from the head of the queue; false when the line takes no more now.
    bool writeSome(qsizetype max);
    void startPacing();
    void waitUntilWritable();
    void onStalled();
    void watchConsoleCloses(const char* slavePath);
    void onConsoleClosed();

    LineOptions options_;
    int fd_ = -1;
    int heldSlave_ = -1;   // keeps the pty from hanging up while the console has it closed
    int closeWatch_ = -1;  // inotify: someone who had the console's end open for writing closed it
    std::unique_ptr<QSocketNotifier> closeNotifier_;
    QString consolePath_;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    QTimer paceTimer_;
    QTimer stallTimer_;
    QTimer reopenReadTimer_;
    QElapsedTimer paceClock_;
    qint64 sentSincePaceStart_ = 0;
    std::deque<Item> queue_;
};

}  // namespace switchsim
