// An administrator's simulator serving another account's console: its terminals and the directory
// of links to them get a group and a mode, as a serial device has, and a member of the group opens
// them where anyone else is refused. Opening as another account needs root (skipped otherwise).
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/serial_lock.h"
#include "support/switch_sim_process.h"

namespace {

using testing_support::SwitchSimProcess;

constexpr int kNobody = 65534;

// dialout where root may give terminals to it; for anyone else a group of its own.
QString groupForTest() {
    if (::geteuid() == 0 && ::getgrnam("dialout")) return QStringLiteral("dialout");
    const group* g = ::getgrgid(::getegid());
    return g ? QString::fromLocal8Bit(g->gr_name) : QString::number(::getegid());
}

gid_t gidOf(const QString& name) {
    const group* g = ::getgrnam(name.toLocal8Bit().constData());
    return g ? g->gr_gid : static_cast<gid_t>(name.toUInt());
}

// Lock files that programs killed earlier left for a terminal's name (the names come round
// again); the serial library removes them where it may, the test before it starts.
void clearStaleLocks(const QString& device) {
    for (const QString& dir : platform::serialLockDirectories()) {
        const platform::SerialLockFile lock = platform::readSerialLock(device, {dir});
        if (lock.state == platform::SerialLockFile::State::Stale) QFile::remove(lock.path);
    }
}

struct stat statOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

TEST(SimTerminalAccess, TheTerminalsAndTheirLinksAreOpenToTheGroupAndToNobodyElse) {
    const QString group = groupForTest();
    const gid_t gid = gidOf(group);
    QTemporaryDir links;
    ASSERT_TRUE(links.isValid());
    ::chmod(QFile::encodeName(links.path()).constData(), 0700);
    SwitchSimProcess sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--consoles"), QStringLiteral("2"),
                           QStringLiteral("--group"), group, QStringLiteral("--mode"),
                           QStringLiteral("0660"), QStringLiteral("--link-dir"), links.path(),
                           QStringLiteral("--heartbeat-ms"), QStringLiteral("0")}))
        << sim.failure();
    for (int keyboard : {1, 2}) {
        const struct stat terminal = statOf(sim.consoleSideOf(keyboard));
        EXPECT_EQ(terminal.st_gid, gid) << keyboard;
        EXPECT_EQ(terminal.st_mode & 07777, 0660u) << keyboard;
    }
    const struct stat dir = statOf(links.path());
    EXPECT_EQ(dir.st_gid, gid);
    EXPECT_EQ(dir.st_mode & (S_IRGRP | S_IXGRP), static_cast<mode_t>(S_IRGRP | S_IXGRP));
    EXPECT_EQ(dir.st_mode & S_IRWXO, 0u) << "others gain nothing";

    if (::geteuid() != 0) GTEST_SKIP() << "opening as another account needs root";
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "no setpriv to open as another account";
    // nobody must reach the probe; the build tree may be private.
    QTemporaryDir bin;
    const QString probe = bin.filePath(QStringLiteral("serial-open-probe"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SERIAL_OPEN_PROBE), probe));
    ::chmod(QFile::encodeName(bin.path()).constData(), 0755);
    ::chmod(QFile::encodeName(probe).constData(), 0755);
    const auto openAsNobody = [&](const QString& groups, const QString& path) {
        QProcess process;
        process.start(QStringLiteral("setpriv"),
                      {QStringLiteral("--reuid=%1").arg(kNobody),
                       QStringLiteral("--regid=%1").arg(kNobody), groups, probe, path});
        if (!process.waitForFinished(10000)) return QStringLiteral("(probe hung)");
        return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed() +
               QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    };
    for (int keyboard : {1, 2}) clearStaleLocks(sim.consoleSideOf(keyboard));
    const QString member = QStringLiteral("--groups=%1").arg(gid);
    const QString link = QDir(links.path()).filePath(QStringLiteral("keyboard2"));
    EXPECT_EQ(openAsNobody(member, link).toStdString(), "使用串口1");
    EXPECT_EQ(openAsNobody(member, sim.consoleSideOf(1)).toStdString(), "使用串口1");
    EXPECT_EQ(openAsNobody(QStringLiteral("--clear-groups"), sim.consoleSideOf(1)).toStdString(),
              "串口1无权限");
}

TEST(SimTerminalAccess, AWrongGroupOrModeEndsTheSimulatorWithItsName) {
    const struct {
        QStringList args;
        QString inError;
    } cases[] = {
        {{QStringLiteral("--group"), QStringLiteral("no-such-group-here")},
         QStringLiteral("no-such-group-here")},
        {{QStringLiteral("--mode"), QStringLiteral("0666")}, QStringLiteral("--mode 0666")},
        {{QStringLiteral("--device"), QStringLiteral("/dev/null"), QStringLiteral("--mode"),
          QStringLiteral("0660")},
         QStringLiteral("not for --device")},
    };
    for (const auto& c : cases) {
        QProcess sim;
        sim.start(QStringLiteral(SWITCH_SIM_PATH), c.args);
        ASSERT_TRUE(sim.waitForFinished(10000)) << c.args.join(u' ').toStdString();
        EXPECT_EQ(sim.exitCode(), 2) << c.args.join(u' ').toStdString();
        const QString err = QString::fromLocal8Bit(sim.readAllStandardError());
        EXPECT_TRUE(err.contains(c.inError)) << err.toStdString();
        EXPECT_TRUE(sim.readAllStandardOutput().isEmpty()) << "no terminal was made";
    }
}

}  // namespace
