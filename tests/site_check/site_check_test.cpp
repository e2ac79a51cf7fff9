// dispatch-console --check on sites broken one way each: the real program, without a display, its
// lines and exit status read as an administrator reads them. Faults that root does not meet (a
// directory's or a device's mode) are checked as an operator: as nobody when the test runs as root.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>

#include "platform/serial_lock.h"
#include "support/pty_pair.h"

namespace {

using testing_support::PtyPair;

// Serves as both the user and the group id when root hands files over or drops its rights.
constexpr uid_t kNobody = 65534;

// The effective id is asked, as that is the one the kernel goes by when it grants or refuses.
bool asRoot() { return ::geteuid() == 0; }

// Gives the id of a process that has just ended, for a stale lock file. The wait is needed: an
// unreaped child stays in the process table, and its id would still look alive. _exit keeps the
// child from running the parent's exit handlers or flushing its copied buffers.
qint64 deadProcessId() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Replaces the file's content. True means QFile took every byte; the file is closed on return.
// Empty bytes are fine and leave an empty file, as 0 equals 0.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// What one run left behind. exitCode stays -1 for a run that hung or crashed, so such a run cannot
// pass for a status of 0 or 1.
struct CheckRun {
    int exitCode = -1;
    QStringList lines;
    QString err;

    // The line of this subject, or empty.
    QString about(const QString& subject) const {
        // The mark is two characters and two spaces, so mid(4) drops it: "正常  数据文件：..." becomes
        // "数据文件：...". The subject is matched as a beginning and the first such line wins, so a
        // short subject may also match a longer one.
        for (const QString& line : lines)
            if (line.mid(4).trimmed().startsWith(subject)) return line;
        return {};
    }
    // Given to failed expectations, so that the report shows the whole run and not just the line
    // in question.
    std::string all() const { return (lines.join(u'\n') + "\n--- stderr\n" + err).toStdString(); }
};

// One site: a data directory of its own and a pseudo-terminal standing for its serial port, both
// the operator's; the operator is nobody when the test runs as root.
class Site {
  public:
    // root is declared before dataDir and so already exists when this initializer asks it for a
    // path.
    Site() : dataDir(root.filePath(QStringLiteral("data"))) {
        // Done first, so that a lock still found afterwards by locked() is one that could not be
        // cleared or that is not stale.
        clearStaleLocks();
        // QTemporaryDir makes its directory for the owner alone. Opening it to 0755 lets nobody
        // pass through to the data directory; otherwise each operator run under root would fail
        // there, whatever fault the row had set up.
        QDir().mkpath(dataDir);
        ::chmod(QFile::encodeName(root.path()).constData(), 0755);
        giveToOperator(dataDir);
        giveToOperator(pty.slavePath());
        // The starting point is a good site with one port. Each row of the table then breaks it in
        // its own way.
        ini(QStringLiteral("[serial]\nport1=%1\n").arg(pty.slavePath()));
    }
    // This body runs before the members are destroyed, so the mount is detached before root
    // deletes its tree. MNT_DETACH works even if something still has a file open there. Lock files
    // lie outside the tree and must be removed one by one.
    ~Site() {
        for (const QString& lock : locks) QFile::remove(lock);
        if (!mounted.isEmpty()) ::umount2(QFile::encodeName(mounted).constData(), MNT_DETACH);
    }

    static uid_t operatorUid() { return asRoot() ? kNobody : ::getuid(); }
    static gid_t operatorGid() { return asRoot() ? kNobody : ::getgid(); }
    // Does nothing in a run without root, where the files already belong to the operator.
    static void giveToOperator(const QString& path) {
        if (asRoot())
            (void)::chown(QFile::encodeName(path).constData(), operatorUid(), operatorGid());
    }

    // Writes the whole console.ini anew, so a row that adds a key must repeat the [serial] part. A
    // failed ASSERT here leaves this function but does not end the test that called it.
    void ini(const QString& text) {
        const QString path = QDir(dataDir).filePath(QStringLiteral("console.ini"));
        ASSERT_TRUE(writeFile(path, text.toUtf8()));
        giveToOperator(path);
    }
    // Lock files that programs killed earlier left for this terminal's name (the name comes
    // round again): the serial library removes such a file when it may; the site starts without.
    void clearStaleLocks() {
        // Each directory is asked by itself, so that a lock found in one does not hide a lock in
        // another. Removal may fail on another user's file; the tests then find the site locked
        // and skip.
        for (const QString& dir : platform::serialLockDirectories()) {
            const platform::SerialLockFile lock = platform::readSerialLock(pty.slavePath(), {dir});
            if (lock.state == platform::SerialLockFile::State::Stale ||
                lock.state == platform::SerialLockFile::State::Unreadable)
                QFile::remove(lock.path);
        }
    }
    // Whether any lock file stands for the site's port.
    bool locked() const {
        // Asked before a row breaks the site, since a leftover lock would change the line about
        // the port and the exit status.
        return platform::readSerialLock(pty.slavePath(), platform::serialLockDirectories()).state !=
               platform::SerialLockFile::State::None;
    }
    // A serial lock file for the site's port, as another program leaves it, in the first lock
    // directory the serial library uses.
    QString lock(qint64 pid, bool operatorsOwn) {
        // Stays empty until a candidate is an existing directory this process can write to; the
        // isEmpty test then keeps the first one found.
        QString dir;
        for (const QString& candidate : platform::serialLockDirectories())
            if (dir.isEmpty() && QFileInfo(candidate).isDir() && QFileInfo(candidate).isWritable())
                dir = candidate;
        const QString path = QDir(dir).filePath(platform::serialLockFileName(pty.slavePath()));
        // Three lines: the process id in decimal, a program name and a host. For process 1234 the
        // file begins "1234\nsome-program".
        EXPECT_TRUE(writeFile(path, QByteArray::number(pid) + "\nsome-program\nhost\n"));
        ::chmod(QFile::encodeName(path).constData(), 0644);
        // Without this the file stays with the user running the test. Under root that is root, and
        // it is this difference that sets the two stale-lock rows apart.
        if (operatorsOwn) giveToOperator(path);
        // Remembered for the destructor, as the lock directory is shared with the rest of the
        // machine.
        locks << path;
        return path;
    }

    // Must stay above dataDir, because members are initialized in the order they are declared.
    QTemporaryDir root;
    QString dataDir;
    PtyPair pty;
    QStringList locks;
    // Empty unless the full-disk row mounted something; the destructor unmounts only when it is
    // set.
    QString mounted;
};

// The real program as an operator runs it over ssh: no display of any kind.
CheckRun runCheck(const QString& dataDir, bool asOperator) {
    // Runs the program on one data directory and collects status, lines and stderr. asOperator
    // matters only under root; without root the program runs as the test's user either way.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        env.remove(QString::fromLatin1(name));
    // The operator's own home is not root's (the sound server keeps its files there).
    static const QTemporaryDir home;
    ::chmod(QFile::encodeName(home.path()).constData(), 0777);
    // One home, open to everyone, serves the runs of this test process, since root and nobody may
    // both need to write in it.
    env.insert(QStringLiteral("HOME"), home.path());
    process.setProcessEnvironment(env);
    const QStringList args{QStringLiteral("--check"), QStringLiteral("--data-dir"), dataDir};
    if (asOperator && asRoot()) {
        // setpriv changes the ids and then becomes the program, so the exit code read below is the
        // program's own. Clearing the groups matters: with root's supplementary groups kept, a
        // group right could still open what the row means to shut.
        process.start(
            QStringLiteral("setpriv"),
            QStringList{QStringLiteral("--reuid=%1").arg(kNobody),
                        QStringLiteral("--regid=%1").arg(kNobody), QStringLiteral("--clear-groups"),
                        QStringLiteral(DISPATCH_CONSOLE)} +
                args);
    } else {
        process.start(QStringLiteral(DISPATCH_CONSOLE), args);
    }
    CheckRun run;
    // After the kill a second wait lets the process end before QProcess is destroyed. The run goes
    // back with exitCode -1 and no lines, so the caller's expectations fail instead of the suite
    // standing still.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("(the check hung)");
        return run;
    }
    // A crash is recorded as -1, because exitCode() is meaningful only after a normal exit.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Dropping empty parts removes the piece after the final newline, so the last entry is the
    // closing summary, which the table test relies on.
    run.lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Differs from the -1 of a hung or crashed run, so the two cannot be mistaken for each other.
constexpr int kAnyStatus = -2;

// One row of the table: how to break a good site, who runs the check, and what the check must then
// say and return.
struct Broken {
    const char* name;
    // Breaks the site; returns false to skip the row here (with the reason in *why).
    std::function<bool(Site&, QString* why)> breakIt;
    // Whether the fault is one only an operator meets (root passes every mode).
    bool asOperator;
    int exitCode;  // or kAnyStatus
    // The line that names the fault: its mark and subject, and words of its detail.
    QString mark;
    // A function, because the paths differ from site to site. It is called after breakIt, so it
    // sees a dataDir that breakIt has moved.
    std::function<QString(const Site&)> subject;
    QStringList words;
};

// gtest finds this by the argument's type and prints the row's name in its reports; without it the
// row would appear as raw bytes.
void PrintTo(const Broken& row, std::ostream* os) { *os << row.name; }

// For a terminal at /dev/pts/3 this gives "串口1 /dev/pts/3", the subject as the check prints it.
QString portSubject(const Site& site) { return QStringLiteral("串口1 ") + site.pty.slavePath(); }
QString dirSubject(const Site& site) { return QStringLiteral("数据目录 ") + site.dataDir; }

class BrokenSites : public ::testing::TestWithParam<Broken> {};

// Makes a good site, lets the row break it, runs the program, then compares the status and the one
// line about the row's subject. Each row has its own site, so no fault carries over to the next.
TEST_P(BrokenSites, TheLineNamesTheFaultAndTheStatusFollowsIt) {
    const Broken& row = GetParam();
    Site site;
    if (site.locked()) GTEST_SKIP() << "another user's lock file for the terminal is in the way";
    QString why;
    // A row that cannot be set up here, for want of root or of a mount, is skipped with its reason
    // and does not fail.
    if (!row.breakIt(site, &why)) GTEST_SKIP() << why.toStdString();
    const CheckRun run = runCheck(site.dataDir, row.asOperator);
    if (row.exitCode != kAnyStatus) EXPECT_EQ(run.exitCode, row.exitCode) << run.all();
    const QString line = run.about(row.subject(site));
    // Fatal, because the comparisons of mark and words below would only repeat the failure on an
    // empty line.
    ASSERT_FALSE(line.isEmpty()) << "no line about " << row.subject(site).toStdString() << "\n"
                                 << run.all();
    EXPECT_TRUE(line.startsWith(row.mark + QStringLiteral("  "))) << line.toStdString();
    for (const QString& word : row.words)
        EXPECT_TRUE(line.contains(word)) << word.toStdString() << " not in " << line.toStdString();
    // Every line carries one of the three marks, and the last one sums them up.
    for (const QString& l : run.lines.mid(0, run.lines.size() - 1))
        EXPECT_TRUE(l.startsWith(QStringLiteral("正常  ")) ||
                    l.startsWith(QStringLiteral("警告  ")) ||
                    l.startsWith(QStringLiteral("错误  ")))
            << l.toStdString();
    // The line found above shows that the list is not empty, so the index is valid here.
    EXPECT_TRUE(run.lines.value(run.lines.size() - 1).startsWith(QStringLiteral("检查结果：")))
        << run.all();
}

// Rows that rest on file modes or ownership run as the operator, since root would pass them. Where
// the fault holds for root too, asOperator is false and the check runs as the test's user.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenSites,
    ::testing::Values(
        Broken{"data directory missing, made at the first start",
               [](Site& s, QString*) {
                   // The directory is named but not made. Its parent belongs to the operator, so
                   // it can still be created, and the check warns instead of reporting an error.
                   s.dataDir = QDir(s.dataDir).filePath(QStringLiteral("not-yet"));
                   return true;
               },
               // Without its console.ini the port is the default /dev/ttyS0, whatever that is here.
               true,
               kAnyStatus,
               QStringLiteral("警告"),
               dirSubject,
               {QStringLiteral("不存在")}},
        Broken{"data directory that cannot be made",
               [](Site& s, QString*) {
                   // A plain file stands where a parent directory is needed. Not even root can
                   // make a directory below it, so the row needs no operator.
                   const QString file = QDir(s.dataDir).filePath(QStringLiteral("a-file"));
                   writeFile(file, "x");
                   s.dataDir = QDir(file).filePath(QStringLiteral("data"));
                   return true;
               },
               false,
               1,
               QStringLiteral("错误"),
               dirSubject,
               {QStringLiteral("无法创建")}},
        Broken{"read-only data directory",
               [](Site& s, QString*) {
                   ::chmod(QFile::encodeName(s.dataDir).constData(), 0555);
                   // Mode 0555 still lets the operator enter and list the directory, but not
                   // create a file in it.
                   return true;
               },
               true,
               1,
               QStringLiteral("错误"),
               dirSubject,
               {QStringLiteral("无权读写")}},
        Broken{"data file the operator may not write",
               [](Site& s, QString*) {
                   // The directory itself stays writable and just this file is closed, so the line
                   // expected is about the file and not about the directory.
                   const QString file = QDir(s.dataDir).filePath(QStringLiteral("huadan.dat"));
                   writeFile(file, {});
                   Site::giveToOperator(file);
                   ::chmod(QFile::encodeName(file).constData(), 0444);
                   return true;
               },
               true,
               1,
               QStringLiteral("错误"),
               [](const Site&) { return QStringLiteral("数据文件 huadan.dat"); },
               {QStringLiteral("无权读写")}},
        Broken{"full disk",
               [](Site& s, QString* why) {
                   // Being root may still not be enough to mount, in a container for one; the
                   // mount below has a skip of its own for that.
                   if (!asRoot()) {
                       *why = QStringLiteral("mounting a small file system needs root");
                       return false;
                   }
                   const QString dir = s.root.filePath(QStringLiteral("full"));
                   QDir().mkpath(dir);
                   if (::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0,
                               "size=64k,mode=0777") != 0) {
                       *why = QStringLiteral("cannot mount a tmpfs here");
                       return false;
                   }
                   // Noted as soon as the mount has succeeded, so that the destructor detaches it
                   // however the test ends.
                   s.mounted = dir;
                   QFile filler(QDir(dir).filePath(QStringLiteral("filler")));
                   filler.open(QIODevice::WriteOnly);
                   const QByteArray block(4096, 'x');
                   // The flush is what finds the disk full: write() may just fill QFile's buffer
                   // and report success. At most sixteen blocks of 4096 bytes fit in the 64k, so
                   // the loop ends soon.
                   while (filler.write(block) == block.size() && filler.flush()) {
                   }
                   filler.close();
                   // The full file system has no console.ini, so the port is the default one.
                   // Status 1 holds regardless, because the data directory alone is an error.
                   s.dataDir = dir;
                   return true;
               },
               false,
               1,
               QStringLiteral("错误"),
               dirSubject,
               {QStringLiteral("无法写入")}},
        Broken{"serial port missing",
               [](Site& s, QString*) {
                   // The detail must also name port1, the key in console.ini that the
                   // administrator has to change.
                   s.ini(QStringLiteral("[serial]\nport1=/dev/no-such-tty\n"));
                   return true;
               },
               false,
               1,
               QStringLiteral("错误"),
               [](const Site&) { return QStringLiteral("串口1 /dev/no-such-tty"); },
               {QStringLiteral("设备不存在"), QStringLiteral("port1")}},
        Broken{"serial port the operator may not open",
               [](Site& s, QString*) {
                   // Root's device, for its owner only; for a non-root run its own, shut to all.
                   if (asRoot())
                       (void)::chown(QFile::encodeName(s.pty.slavePath()).constData(), 0, 0);
                   ::chmod(QFile::encodeName(s.pty.slavePath()).constData(),
                           asRoot() ? 0600 : 0000);
                   return true;
               },
               true,
               1,
               QStringLiteral("错误"),
               portSubject,
               {QStringLiteral("无权读写")}},
        Broken{"serial port locked by a running process",
               [](Site& s, QString*) {
                   // The test's own process is certain to be running, as it waits for the check.
                   // The lock file belongs to the operator, so it is the live process and not the
                   // file's owner that makes this an error.
                   s.lock(::getpid(), true);
                   return true;
               },
               true,
               1,
               QStringLiteral("错误"),
               portSubject,
               {QStringLiteral("正被进程 %1").arg(::getpid()), QStringLiteral("/LCK..pts_")}},
        Broken{"the operator's own stale lock, cleared at the next open",
               [](Site& s, QString*) {
                   // The process is gone and the operator owns the file, so the next open can
                   // clear it: a warning, and the status stays 0.
                   s.lock(deadProcessId(), true);
                   return true;
               },
               true,
               0,
               QStringLiteral("警告"),
               portSubject,
               {QStringLiteral("自动删除")}},
        Broken{"another user's stale lock the operator cannot clear",
               [](Site& s, QString* why) {
                   if (!asRoot()) {
                       *why = QStringLiteral("a lock file of another user needs root to make");
                       return false;
                   }
                   // The same dead process as in the row before, but the file stays root's. The
                   // operator cannot remove it, so the warning becomes an error that calls for the
                   // administrator.
                   s.lock(deadProcessId(), false);
                   return true;
               },
               true,
               1,
               QStringLiteral("错误"),
               portSubject,
               {QStringLiteral("被锁定（LCK.."), QStringLiteral("请管理员")}},
        Broken{"a port not in use that is missing",
               [](Site& s, QString*) {
                   // port1 still works, so the missing device on port2 is a warning with status 0.
                   // The same missing device on port1 is an error in the row above that names it.
                   s.ini(QStringLiteral("[serial]\nport1=%1\nport2=/dev/no-such-tty\n")
                             .arg(s.pty.slavePath()));
                   return true;
               },
               false,
               0,
               QStringLiteral("警告"),
               [](const Site&) { return QStringLiteral("串口2 /dev/no-such-tty"); },
               {QStringLiteral("设备不存在")}},
        Broken{"[central] url with a password",
               [](Site& s, QString*) {
                   // The subject expected is the setting, not a connection: the URL is refused for
                   // the password it holds.
                   s.ini(QStringLiteral("[serial]\nport1=%1\n[central]\nurl=postgresql://"
                                        "console:secret@db/room\n")
                             .arg(s.pty.slavePath()));
                   return true;
               },
               false,
               1,
               QStringLiteral("错误"),
               [](const Site&) { return QStringLiteral("中心数据库设置"); },
               {QStringLiteral("不得含密码")}},
        Broken{"[central] server that is not there",
               [](Site& s, QString*) {
                   // libpq takes a host that begins with a slash as the directory of a Unix
                   // socket. This one does not exist, so the connection fails without a network or
                   // a name lookup.
                   s.ini(QStringLiteral("[serial]\nport1=%1\n[central]\nurl=postgresql://"
                                        "console@/room?host=%2\n")
                             .arg(s.pty.slavePath(), s.root.filePath(QStringLiteral("no-server"))));
                   return true;
               },
               false,
               1,
               QStringLiteral("错误"),
               [](const Site&) { return QStringLiteral("中心数据库 console@"); },
               {QStringLiteral("中心数据库未连接")}}));

// The counterpart of the table: an unbroken site must give no error line at all, so a check that
// complains too readily fails here.
TEST(GoodSite, EveryCheckHoldsForTheOperatorAndTheStatusIsZero) {
    Site site;
    if (site.locked()) GTEST_SKIP() << "another user's lock file for the terminal is in the way";
    // With one data file present the check has something to list next to console.ini, and the
    // exact line below can be compared. The operator must own the file for it to count as
    // writable.
    const QString names = QDir(site.dataDir).filePath(QStringLiteral("tamsor.dat"));
    ASSERT_TRUE(writeFile(names, QByteArray(10, ' ')));
    Site::giveToOperator(names);
    const CheckRun run = runCheck(site.dataDir, true);
    EXPECT_EQ(run.exitCode, 0) << run.all();
    EXPECT_EQ(run.about(QStringLiteral("数据文件")),
              QStringLiteral("正常  数据文件：tamsor.dat 可读写；console.ini 可读"));
    // The site's console.ini has no [central] part, and the line about the central database must
    // still carry the good mark.
    for (const QString& subject :
         {QStringLiteral("数据目录 ") + site.dataDir, QStringLiteral("数据文件"), portSubject(site),
          QStringLiteral("Qt 中文翻译"), QStringLiteral("SQLite 驱动"),
          QStringLiteral("中心数据库")})
        EXPECT_TRUE(run.about(subject).startsWith(QStringLiteral("正常  ")))
            << subject.toStdString() << "\n"
            << run.all();
    // No sound device where tests run is a warning, never an error.
    const QString sound = run.about(QStringLiteral("声音设备"));
    EXPECT_FALSE(sound.isEmpty()) << run.all();
    EXPECT_FALSE(sound.startsWith(QStringLiteral("错误"))) << sound.toStdString();
    EXPECT_FALSE(sound.contains(QStringLiteral("无法查询"))) << "the sound module loads without a "
                                                                "display: "
                                                             << sound.toStdString();
    // Searches the whole output, so an error about a subject not named above also fails the test.
    EXPECT_FALSE(run.lines.join(u'\n').contains(QStringLiteral("错误  "))) << run.all();
    // The check changed nothing: its probe file is gone and no data file was made.
    EXPECT_EQ(QDir(site.dataDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("console.ini"), QStringLiteral("tamsor.dat")}));
}

}  // namespace
