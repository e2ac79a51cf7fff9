/*
 * Carries a process signal into the Qt event loop through a non-blocking socket pair. The handler
 * writes the signal number as one byte, the notifier on the read end then runs drain(), and
 * drain() emits received() for each byte it finds. The write end is published before the handlers
 * go in, and the destructor puts the default actions back before it closes either end.
 */
#include "termination_signals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// The write end of the pipe, the one thing a signal handler may reach; set while a watcher lives.
volatile sig_atomic_t gWriteEnd = -1;

// Nothing but a write here: everything else waits for the event loop.
extern "C" void onTerminationSignal(int signalNumber) {
    // write() may change errno, and the interrupted code may be just about to read it.
    const int savedErrno = errno;
    const int fd = gWriteEnd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    int fds[2];
    // On failure readEnd_ stays -1 and notifier_ null, so installed() is false and the destructor
    // has nothing to undo.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) return;
    readEnd_ = fds[0];
    gWriteEnd = fds[1];
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : kWatched) ::sigaction(signalNumber, &action, nullptr);
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationSignals::drain);
}

TerminationSignals::~TerminationSignals() {
    if (readEnd_ < 0) return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kWatched) ::sigaction(signalNumber, &action, nullptr);
    notifier_.reset();
    const int writeEnd = gWriteEnd;
    gWriteEnd = -1;
    ::close(writeEnd);
    ::close(readEnd_);
}

void TerminationSignals::drain() {
    unsigned char bytes[16];
    ssize_t n;
    // The loop ends when the non-blocking socket is empty and read() returns -1.
    while ((n = ::read(readEnd_, bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < n; ++i) emit received(bytes[i]);
}

}  // namespace platform
