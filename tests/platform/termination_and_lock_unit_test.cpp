// The logout signals reach the event loop instead of ending the program, and a serial lock file
// left by a process that is gone is told apart from one a running process holds.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "link/port_opener.h"
#include "platform/serial_lock.h"
#include "platform/termination_signals.h"

namespace platform {
namespace {

// The id of a process that has ended and been reaped.
qint64 deadProcessId() {
    const pid_t child = ::fork();
    // _exit leaves at once, without running the exit handlers or flushing the buffers the child
    // inherited from the test program.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    // The child is reaped by now. Until then its id would still belong to a zombie, which a check
    // for a running process would find.
    return child;
}

TEST(TerminationSignals, EachSignalArrivesOnTheEventLoopAndTheProgramLives) {
    TerminationSignals watcher;
    ASSERT_TRUE(watcher.installed());
    QList<int> received;
    QObject::connect(&watcher, &TerminationSignals::received,
                     [&](int signalNumber) { received << signalNumber; });
    // Without the watcher the first of these would end the test program, since the default action
    // of all three signals is to terminate.
    for (const int signalNumber : TerminationSignals::kWatched) ::raise(signalNumber);
    // Nothing is handled inside the handler: the numbers wait for the loop.
    EXPECT_TRUE(received.isEmpty());
    QElapsedTimer waited;
    waited.start();
    // Stops once all three numbers are in, or after five seconds so that a lost signal fails the
    // comparison below instead of hanging.
    while (received.size() < 3 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    // Order matters here: the signals must arrive in the order they were raised.
    EXPECT_EQ(received, (QList<int>{SIGTERM, SIGHUP, SIGINT}));
}

TEST(TerminationSignals, TheDefaultActionsComeBackWithTheWatcher) {
    { TerminationSignals watcher; }
    for (const int signalNumber : TerminationSignals::kWatched) {
        struct sigaction action {};
        // A null new action makes this a pure query, so the check does not disturb what it reads.
        ASSERT_EQ(::sigaction(signalNumber, nullptr, &action), 0);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << signalNumber;
    }
}

TEST(SerialLock, FileNamesFollowTheDevice) {
    // The leading /dev/ is dropped and each remaining slash becomes an underscore, so /dev/pts/3
    // gives pts_3 and the name stays a single file name.
    const std::pair<const char*, const char*> cases[] = {
        {"/dev/ttyS0", "LCK..ttyS0"},
        {"/dev/ttyUSB1", "LCK..ttyUSB1"},
        {"/dev/pts/3", "LCK..pts_3"},
        {"/dev/serial/by-id/usb-x", "LCK..serial_by-id_usb-x"},
    };
    for (const auto& [device, name] : cases)
        EXPECT_EQ(serialLockFileName(QString::fromLatin1(device)), QString::fromLatin1(name))
            << device;
}

// Works on two temporary directories in place of the system's lock directories, so the order of
// the search can be tested without touching real locks.
class StaleLockLookup : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("first")));
        ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("second")));
    }
    QString dir(const char* name) const { return root.filePath(QString::fromLatin1(name)); }
    // The order of this list is the order of the search.
    QStringList dirs() const { return {dir("first"), dir("second")}; }
    void putLock(const char* where, const QByteArray& text) {
        QFile file(QDir(dir(where)).filePath(QStringLiteral("LCK..ttyS0")));
        // Truncating lets a test replace an earlier lock in the same directory. The file is closed
        // when the function returns, so the text is on disk before the next lookup.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    StaleLock lookup() const { return findStaleLock(QStringLiteral("/dev/ttyS0"), dirs()); }

    QTemporaryDir root;
};

// The lock goes in the second directory with the first one empty, so the lookup must also carry on
// past a directory that has no lock.
TEST_F(StaleLockLookup, ALockOfAProcessThatIsGoneIsStaleInEitherStyle) {
    const qint64 dead = deadProcessId();
    // The serial library's own style (id, program, host) and the old fixed-width one.
    for (const QByteArray& text : {QByteArray::number(dead) + "\ndispatch-console\nhost\n",
                                   QByteArray::number(dead).rightJustified(10, ' ') + "\n"}) {
        putLock("second", text);
        const StaleLock stale = lookup();
        EXPECT_EQ(stale.name, QStringLiteral("LCK..ttyS0")) << text.constData();
        EXPECT_EQ(stale.path, QDir(dir("second")).filePath(QStringLiteral("LCK..ttyS0")));
        // The padded style puts spaces before the id, for example six before 4321 to fill ten
        // columns, and they must not spoil the number.
        EXPECT_EQ(stale.pid, dead);
    }
}

TEST_F(StaleLockLookup, ALiveHolderAnUnreadableIdOrNoFileIsNoStaleLock) {
    EXPECT_TRUE(lookup().name.isEmpty()) << "no lock file";
    putLock("first", QByteArray::number(::getpid()) + "\n");
    EXPECT_TRUE(lookup().name.isEmpty()) << "this process runs";
    // Process 1 is always running. An ordinary user may not signal it, and that refusal must count
    // as alive, not as gone.
    putLock("first", QByteArray::number(1) + "\n");
    EXPECT_TRUE(lookup().name.isEmpty()) << "another user's process runs too";
    putLock("first", "not a number\n");
    EXPECT_TRUE(lookup().name.isEmpty()) << "nothing to judge by";
    // The unreadable lock written above is still in the first directory, so this stale one behind
    // it must not be reported. The steps of this test build on each other in that way.
    putLock("second", QByteArray::number(deadProcessId()) + "\n");
    EXPECT_TRUE(lookup().name.isEmpty()) << "the first directory holding a lock decides";
}

TEST_F(StaleLockLookup, ALockReadsAsHeldStaleOrUnreadableWithItsProcess) {
    using State = SerialLockFile::State;
    // Reads the directories afresh at each call, so the same lambda serves before and after a lock
    // is written.
    const auto read = [&] { return readSerialLock(QStringLiteral("/dev/ttyS0"), dirs()); };
    EXPECT_EQ(read().state, State::None);
    const qint64 dead = deadProcessId();
    const struct {
        QByteArray text;
        State state;
        qint64 pid;
    } cases[] = {
        {QByteArray::number(::getpid()) + "\ndispatch-console\nhost\n", State::Held, ::getpid()},
        {QByteArray::number(dead).rightJustified(10, ' ') + "\n", State::Stale, dead},
        {"not a number\n", State::Unreadable, 0},
    };
    // Each round overwrites the same file, so no case sees the lock of the one before.
    for (const auto& c : cases) {
        putLock("second", c.text);
        const SerialLockFile lock = read();
        EXPECT_EQ(lock.state, c.state) << c.text.constData();
        // An unreadable lock has no process to name and reports 0.
        EXPECT_EQ(lock.pid, c.pid) << c.text.constData();
        // The path is filled in for held and unreadable locks too, not just for stale ones.
        EXPECT_EQ(lock.path, QDir(dir("second")).filePath(QStringLiteral("LCK..ttyS0")));
    }
}

TEST(PortStatusText, AStaleLockNamesItsFile) {
    // The third argument supplies the lock file's name for the text; the busy case below does
    // without it.
    EXPECT_EQ(
        switchlink::PortOpener::statusText(1, OpenResult::StaleLock, QStringLiteral("LCK..ttyS0")),
        QStringLiteral("串口1被锁定（LCK..ttyS0，进程已不在）"));
    EXPECT_EQ(switchlink::PortOpener::statusText(2, OpenResult::Busy), QStringLiteral("串口2忙"));
    EXPECT_TRUE(switchlink::PortOpener::namesFailure(OpenResult::StaleLock));
}

}  // namespace
}  // namespace platform
