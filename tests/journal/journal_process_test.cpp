// The real program: an event of its start-up is in journal.db after the program is killed with
// SIGKILL, and the program runs with a journal.db it cannot open.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "journal/journal_store.h"

namespace {

// Starts the console on the offscreen platform and waits until its keyboard is shown.
bool startConsole(QProcess& console, const QString& dataDir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("CONSOLE_READY_REPORT"), QStringLiteral("1"));
    console.setProcessEnvironment(env);
    console.setProcessChannelMode(QProcess::SeparateChannels);
    console.start(QStringLiteral(CONSOLE_PATH), {QStringLiteral("--data-dir"), dataDir});
    if (!console.waitForStarted(20000)) return false;
    console.setReadChannel(QProcess::StandardError);
    QByteArray err;
    while (!err.contains("ready ")) {
        if (!console.waitForReadyRead(30000)) return false;
        err += console.readAllStandardError();
    }
    return true;
}

QVector<journal::JournalEvent> journalRows(const QString& dataDir) {
    journal::JournalStore store(QDir(dataDir).filePath(QStringLiteral("journal.db")),
                                QStringLiteral("reader"));
    if (store.open() != journal::StoreStatus::Ok) return {};
    return store.query({});
}

TEST(JournalProcess, EventIsOnDiskWhenTheProgramIsKilledRightAfterIt) {
    QTemporaryDir dir;
    QProcess console;
    ASSERT_TRUE(startConsole(console, dir.path()));
    // The serial port's opening (or failure) is journaled by the first supervision tick, half a
    // second after start-up; it must be on disk within two seconds of happening.
    QTest::qWait(2600);
    ::kill(static_cast<pid_t>(console.processId()), SIGKILL);
    ASSERT_TRUE(console.waitForFinished(10000));
    const auto rows = journalRows(dir.path());
    ASSERT_FALSE(rows.isEmpty());
    const QList<journal::EventKind> serial = {
        journal::EventKind::SerialOpened, journal::EventKind::SerialBusy,
        journal::EventKind::SerialInvalid, journal::EventKind::SerialClosed};
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                            [&](const auto& e) { return serial.contains(e.kind); }));
}

TEST(JournalProcess, ProgramRunsWithAJournalItCannotOpen) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(QDir(dir.path()).filePath(QStringLiteral("journal.db"))));
    QProcess console;
    ASSERT_TRUE(startConsole(console, dir.path()));
    EXPECT_EQ(console.state(), QProcess::Running);
    console.kill();
    console.waitForFinished(10000);
}

}  // namespace
