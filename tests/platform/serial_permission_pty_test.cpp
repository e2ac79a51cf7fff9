// A line this user may not open says so, distinct from a line another program holds. Run as an
// unprivileged user: root opens any device, so as root the open is tried through setpriv as
// nobody.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/qt_serial_port.h"
#include "platform/serial_lock.h"
#include "support/pty_pair.h"

namespace {

using testing_support::PtyPair;

constexpr int kNobody = 65534;

class SerialPermission : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pty.isValid());
        if (::geteuid() != 0) return;
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            GTEST_SKIP() << "running as root without setpriv: no unprivileged user to open as";
        // nobody must reach the probe; the build tree may be private.
        ASSERT_TRUE(dir.isValid());
        probe = dir.filePath(QStringLiteral("serial-open-probe"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(SERIAL_OPEN_PROBE), probe));
        ::chmod(qPrintable(dir.path()), 0755);
        ::chmod(qPrintable(probe), 0755);
    }

    // The status text of an open of the pty by an unprivileged user.
    QString openAsUnprivileged() {
        QProcess process;
        if (::geteuid() == 0) {
            process.start(QStringLiteral("setpriv"),
                          {QStringLiteral("--reuid=%1").arg(kNobody),
                           QStringLiteral("--regid=%1").arg(kNobody),
                           QStringLiteral("--clear-groups"), probe, pty.slavePath()});
        } else {
            process.start(QStringLiteral(SERIAL_OPEN_PROBE), {pty.slavePath()});
        }
        if (!process.waitForFinished(10000)) return QStringLiteral("(probe hung)");
        return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed() +
               QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    }

    void setMode(mode_t mode) { ASSERT_EQ(::chmod(qPrintable(pty.slavePath()), mode), 0); }

    PtyPair pty;
    QTemporaryDir dir;
    QString probe;
};

TEST_F(SerialPermission, ADeviceModeThatShutsThisUserOutReadsNoPermission) {
    // As the owner itself, mode 000 shuts out; as nobody, the owner-only mode does.
    setMode(::geteuid() == 0 ? 0600 : 0000);
    EXPECT_EQ(openAsUnprivileged(), QStringLiteral("串口1无权限"));
}

TEST_F(SerialPermission, AnOpenLineReadsInUseAndAHeldOneBusyNotNoPermission) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to open the line as another user";
    setMode(0666);
    EXPECT_EQ(openAsUnprivileged(), QStringLiteral("使用串口1"));

    platform::QtSerialPort holder;
    ASSERT_EQ(holder.open(pty.slavePath(), {}), platform::OpenResult::Opened);
    EXPECT_EQ(openAsUnprivileged(), QStringLiteral("串口1忙"));
}

TEST_F(SerialPermission, ALinkToTheLineIsOpenedAndLockedAsTheDeviceItNames) {
    // As an installer sets it up: the line by a stable link, as /dev/serial/by-id gives.
    const QString link = dir.filePath(QStringLiteral("usb-adapter-if00"));
    ASSERT_TRUE(QFile::link(pty.slavePath(), link));
    EXPECT_EQ(platform::resolvedSerialDevice(link), pty.slavePath());
    EXPECT_EQ(platform::resolvedSerialDevice(QStringLiteral("/dev/not-here")),
              QStringLiteral("/dev/not-here"));

    platform::QtSerialPort console;
    ASSERT_EQ(console.open(link, {}), platform::OpenResult::Opened);
    const QString deviceLock = platform::serialLockFileName(pty.slavePath());
    bool lockedAsTheDevice = false;
    for (const QString& where : platform::serialLockDirectories())
        lockedAsTheDevice = lockedAsTheDevice || QFile::exists(QDir(where).filePath(deviceLock));
    EXPECT_TRUE(lockedAsTheDevice) << "no " << deviceLock.toStdString();
    // Another program opening the device by its real name finds it held.
    platform::QtSerialPort other;
    EXPECT_NE(other.open(pty.slavePath(), {}), platform::OpenResult::Opened);
}

}  // namespace
