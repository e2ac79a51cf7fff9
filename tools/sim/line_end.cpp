/*
 * Runs the switch's end of the line from the event loop, without blocking on reads or writes.
 * Received bytes leave through received() as they come. Frames wait in queue_, and pump() writes
 * them in order, either as fast as the line takes them or at the pace of the configured rate.
 * While the queue holds something, the next push comes from the pace timer, the write notifier or
 * a retry timer. openPty() or openDevice() must have succeeded before anything can be written.
 */
#include "line_end.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>

namespace switchsim {

namespace {

// At 2400 baud a byte takes about 4.17 ms, so a tick finds one or two bytes due.
constexpr int kPaceTickMs = 5;
constexpr int kStallMs = 2000;
// Serves both directions: the pause after a hang-up on reading and the pause after a failed write.
constexpr int kReadRetryMs = 500;
constexpr int kBitsPerByte = 10;

void makeRaw(int fd, int baudRate) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return;
    ::cfmakeraw(&t);
    const speed_t speed = baudRate == 2400 ? B2400 : baudRate == 9600 ? B9600 : B2400;
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    // CLOCAL ignores the modem control lines, so a missing carrier does not matter; CREAD switches
    // the receiver on.
    t.c_cflag |= CLOCAL | CREAD;
    ::tcsetattr(fd, TCSANOW, &t);
}

QString systemError(const QString& what) {
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(::strerror(errno));
}

}  // namespace

LineEnd::LineEnd(LineOptions options, QObject* parent) : QObject(parent), options_(options) {
    paceTimer_.setTimerType(Qt::PreciseTimer);
    paceTimer_.setInterval(kPaceTickMs);
    connect(&paceTimer_, &QTimer::timeout, this, &LineEnd::pump);
    stallTimer_.setSingleShot(true);
    stallTimer_.setInterval(kStallMs);
    connect(&stallTimer_, &QTimer::timeout, this, &LineEnd::onStalled);
    reopenReadTimer_.setSingleShot(true);
    reopenReadTimer_.setInterval(kReadRetryMs);
    // If the hang-up lasts, the notifier fires at once and onReadable() switches it off again,
    // which makes one look every 500 ms.
    connect(&reopenReadTimer_, &QTimer::timeout, this, [this] {
        if (readNotifier_) readNotifier_->setEnabled(true);
    });
}

// The notifiers go first, so that none watches a descriptor that is already closed. Frames still
// queued are dropped and their done callbacks do not run.
LineEnd::~LineEnd() {
    readNotifier_.reset();
    writeNotifier_.reset();
    closeNotifier_.reset();
    if (closeWatch_ >= 0) ::close(closeWatch_);
    if (heldSlave_ >= 0) ::close(heldSlave_);
    if (fd_ >= 0) ::close(fd_);
}

QString LineEnd::openPty() {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0) return systemError(QStringLiteral("cannot create a pseudo-terminal"));
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        // The message is built before close(), which may overwrite errno.
        const QString error = systemError(QStringLiteral("cannot unlock the pseudo-terminal"));
        ::close(master);
        return error;
    }
    const char* name = ::ptsname(master);
    consolePath_ = QString::fromLocal8Bit(name);
    // Opening the console's end here as well keeps the master from hanging up between consoles. If
    // it cannot be opened the line still works, but without raw settings, close watching, access
    // changes or the dropping of unread bytes.
    heldSlave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (heldSlave_ >= 0) {
        makeRaw(heldSlave_, options_.baudRate);
        watchConsoleCloses(name);
    }
    watch(master);
    return {};
}

// A console takes the line for its own use only (the exclusive flag of the terminal) and gives it
// back when it closes the port. One that was killed never does, and the flag, kept alive by the
// end this program holds, turns away every later open but root's. Each close of the console's end
// (the kernel closes a killed program's files too) hands the line back here.
void LineEnd::watchConsoleCloses(const char* slavePath) {
    closeWatch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (closeWatch_ < 0) return;
    // A watch that cannot be set up is not an error for openPty(): only the handing back of the
    // exclusive flag is lost.
    if (::inotify_add_watch(closeWatch_, slavePath, IN_CLOSE_WRITE) < 0) {
        ::close(closeWatch_);
        closeWatch_ = -1;
        return;
    }
    closeNotifier_ = std::make_unique<QSocketNotifier>(closeWatch_, QSocketNotifier::Read);
    connect(closeNotifier_.get(), &QSocketNotifier::activated, this, &LineEnd::onConsoleClosed);
}

// Reads the notices until none are left, since the notifier would keep firing otherwise. Their
// content does not matter: several closes at once need only one release of the exclusive flag.
void LineEnd::onConsoleClosed() {
    alignas(inotify_event) char events[1024];
    while (::read(closeWatch_, events, sizeof events) > 0) {
    }
    ::ioctl(heldSlave_, TIOCNXCL);
}

QString LineEnd::grantAccess(const TerminalAccess& access) {
    // Through the end held open: the very terminal made here, whatever its path names meanwhile.
    if (heldSlave_ < 0) return QStringLiteral("%1 is not held open").arg(consolePath_);
    return applyTerminalAccess(heldSlave_, consolePath_, access);
}

// heldSlave_ stays -1 here, so a device that takes no more bytes is waited for without limit and
// nothing on it is flushed.
QString LineEnd::openDevice(const QString& path) {
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return systemError(QStringLiteral("cannot open %1").arg(path));
    makeRaw(fd, options_.baudRate);
    consolePath_ = path;
    watch(fd);
    return {};
}

void LineEnd::watch(int fd) {
    fd_ = fd;
    readNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(readNotifier_.get(), &QSocketNotifier::activated, this, &LineEnd::onReadable);
    writeNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    // A line with room is writable nearly all the time, so this notifier would fire without pause.
    // It is on only after a write was refused, and its handler switches it off first.
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_.get(), &QSocketNotifier::activated, this, [this] {
        writeNotifier_->setEnabled(false);
        stallTimer_.stop();
        // Counting starts afresh, or the blocked time would count as line time: after one second
        // at 2400 baud, 240 bytes would go out in a burst.
        startPacing();
        pump();
    });
}

// Start bit, eight data bits and stop bit: at 2400 baud 10,000,000,000 / 2400 = 4,166,666 ns.
qint64 LineEnd::nanosecondsPerByte() const {
    return 1'000'000'000LL * kBitsPerByte / options_.baudRate;
}

void LineEnd::onReadable() {
    char buffer[512];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
        emit received(QByteArray(buffer, n));
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    // Hang-up or end of file: the line stays readable forever, so look again later instead of
    // spinning.
    readNotifier_->setEnabled(false);
    reopenReadTimer_.start();
}

// Only a frame that finds the queue empty starts the writing. Otherwise an earlier frame is under
// way and pump() reaches this one in its turn. Pacing restarts so that the idle time before gives
// no credit.
void LineEnd::send(const QByteArray& frame, std::function<void()> done) {
    const bool wasIdle = queue_.empty();
    queue_.push_back({frame, 0, std::move(done)});
    if (!wasIdle || writeNotifier_ == nullptr || writeNotifier_->isEnabled()) return;
    startPacing();
    pump();
}

void LineEnd::startPacing() {
    paceClock_.start();
    sentSincePaceStart_ = 0;
}

void LineEnd::pump() {
    while (!queue_.empty()) {
        qsizetype budget = queue_.front().frame.size() - queue_.front().written;
        if (options_.paced) {
            // The + 1 lets the first byte go at once. For example, 10 ms after the start at 2400
            // baud with 2 bytes sent: 10,000,000 / 4,166,666 = 2, plus 1, minus 2, so 1 byte is
            // due. Counting from the clock and not from ticks lets a late tick catch up.
            const qint64 due =
                paceClock_.nsecsElapsed() / nanosecondsPerByte() + 1 - sentSincePaceStart_;
            if (due <= 0) break;
            budget = std::min<qsizetype>(budget, due);
        }
        if (!writeSome(budget)) {
            paceTimer_.stop();
            // A full line is left to the write notifier; other errors are retried by time, as the
            // notifier could report a broken device writable again and again. The frame keeps its
            // place and its written count in both cases.
            if (errno == EAGAIN || errno == EINTR) {
                waitUntilWritable();
            } else {
                // The device is gone for now; try again later rather than spinning on the error.
                QTimer::singleShot(kReadRetryMs, this, [this] {
                    startPacing();
                    pump();
                });
            }
            return;
        }
        Item& head = queue_.front();
        if (head.written < head.frame.size()) continue;
        // The frame leaves the queue before the signal and the callback run, because either may
        // call send() and must find the queue without it.
        Item done = std::move(head);
        queue_.pop_front();
        emit frameWritten(done.frame);
        if (done.done) done.done();
    }
    // Unpaced writing needs no ticks: the loop ends with an empty queue or returns on a refused
    // write.
    if (queue_.empty() || !options_.paced) {
        paceTimer_.stop();
    } else if (!paceTimer_.isActive()) {
        paceTimer_.start();
    }
}

// The queue must not be empty. A short write is a success: written moves on and pump() comes back
// for the rest.
bool LineEnd::writeSome(qsizetype max) {
    Item& head = queue_.front();
    const ssize_t n = ::write(fd_, head.frame.constData() + head.written, static_cast<size_t>(max));
    if (n <= 0) return false;
    head.written += n;
    sentSincePaceStart_ += n;
    return true;
}

void LineEnd::waitUntilWritable() {
    writeNotifier_->setEnabled(true);
    // A timer already running is left alone, so that repeated refusals do not push the limit
    // further away.
    if (heldSlave_ >= 0 && !stallTimer_.isActive()) stallTimer_.start();
}

// Flushing the input of the held console end makes room on the line, after which the write
// notifier can resume the queue. The count is taken first, as nothing is left to count afterwards.
// The dropped bytes were already counted as written, so they are not sent again.
void LineEnd::onStalled() {
    if (heldSlave_ < 0) return;
    int unread = 0;
    ::ioctl(heldSlave_, FIONREAD, &unread);
    ::tcflush(heldSlave_, TCIFLUSH);
    emit stalledBytesDropped(unread);
}

}  // namespace switchsim
