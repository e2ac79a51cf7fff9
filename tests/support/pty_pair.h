// A pseudo-terminal pair in raw mode: the console opens slavePath(); the test plays the switch on
// masterFd().
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <QByteArray>
#include <QString>

namespace testing_support {

class PtyPair {
  public:
    PtyPair() {
        char name[256] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
        termios raw{};
        ::tcgetattr(slave_, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(slave_, TCSANOW, &raw);
        path_ = QString::fromLocal8Bit(name);
        // Keep the slave open so the line does not hang up between the console's opens.
    }
    ~PtyPair() {
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool isValid() const { return master_ >= 0; }
    QString slavePath() const { return path_; }
    int masterFd() const { return master_; }

    // Bytes towards the console.
    bool send(const QByteArray& bytes) {
        return ::write(master_, bytes.constData(), bytes.size()) == bytes.size();
    }
    // Whatever the console wrote, waiting up to timeoutMs for the first byte.
    QByteArray receive(int timeoutMs) {
        QByteArray all;
        pollfd p{master_, POLLIN, 0};
        while (::poll(&p, 1, all.isEmpty() ? timeoutMs : 20) > 0) {
            char buf[512];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) break;
            all.append(buf, n);
        }
        return all;
    }
    // Closes the test's copy of the slave side so that the console alone holds the line.
    void releaseSlave() {
        if (slave_ >= 0) ::close(slave_);
        slave_ = -1;
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    QString path_;
};

}  // namespace testing_support
