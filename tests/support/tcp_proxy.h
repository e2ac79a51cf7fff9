// A TCP proxy in front of a server, as a network between a console and its server: socat in a
// process group of its own, so that the test can black-hole it (every process stopped: the
// connections stay open and nothing comes back, as with a pulled cable or a lost route), restore
// it, or end it.
#pragma once

#include <signal.h>
#include <unistd.h>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace testing_support {

class TcpProxy {
  public:
    ~TcpProxy() { stop(); }

    static bool available() { return !QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty(); }

    // A free port on the loopback interface.
    static int freePort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    // Listens on 127.0.0.1:port and forwards each connection to `target` (socat's address form:
    // "UNIX-CONNECT:/path" or "TCP:127.0.0.1:5432").
    bool start(int port, const QString& target) {
        port_ = port;
        // setsid: socat and the children it forks for each connection form one process group.
        process_.setProgram(QStringLiteral("setsid"));
        process_.setArguments({QStringLiteral("socat"),
                               QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,fork,reuseaddr")
                                   .arg(port),
                               target});
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (!process_.waitForStarted()) return false;
        // Listening once a connection is taken.
        for (int i = 0; i < 100; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
            if (probe.waitForConnected(200)) return true;
            if (process_.state() == QProcess::NotRunning) return false;
            QThread::msleep(20);
        }
        return false;
    }

    void blackHole() { signalGroup(SIGSTOP); }
    void restore() { signalGroup(SIGCONT); }

    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        signalGroup(SIGCONT);
        signalGroup(SIGKILL);
        process_.waitForFinished(2000);
    }

    int port() const { return port_; }

  private:
    void signalGroup(int signalNumber) {
        const auto pid = static_cast<pid_t>(process_.processId());
        if (pid > 0) ::kill(-pid, signalNumber);
    }

    QProcess process_;
    int port_ = 0;
};

}  // namespace testing_support
