// The journal writer: events reach the file from the worker, wait in memory while the file is
// unusable, and the retention setting comes from console.ini.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <csignal>

#include "journal/journal.h"
#include "journal/journal_pending.h"

namespace {

using journal::EventKind;
using journal::Journal;
using journal::JournalEvent;
using journal::JournalOptions;

JournalEvent at(const QDateTime& when, EventKind kind, const QString& detail = {}) {
    return {when, kind, journal::kNoPort, {}, {}, detail};
}

const QDateTime kNow(QDate(2024, 3, 10), QTime(12, 0));

// Options for a journal in the directory whose clock shows kNow.
JournalOptions optionsFor(const QTemporaryDir& dir) {
    JournalOptions options;
    options.dataDir = dir.path();
    options.now = [] { return kNow; };
    return options;
}

TEST(JournalWriter, RecordedEventsAreAnnouncedAndReachTheFile) {
    QTemporaryDir dir;
    Journal journal(optionsFor(dir));
    QSignalSpy announced(&journal, &Journal::recorded);
    journal.start();
    journal.record(at(kNow, EventKind::LinkLost));
    journal.record(at(kNow.addSecs(5), EventKind::LinkRestored, QStringLiteral("中断 5 秒")));
    EXPECT_EQ(announced.size(), 2);
    journal.flush();
    EXPECT_EQ(journal.waiting(), 0);
    bool ok = false;
    const auto rows = journal.queryNow({}, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].kind, EventKind::LinkRestored);
    EXPECT_TRUE(journal.available());
}

TEST(JournalWriter, UnusableFileKeepsEventsInMemoryAndWritesThemOnceItWorks) {
    QTemporaryDir dir;
    const QString blocker = QDir(dir.path()).filePath(QStringLiteral("journal.db"));
    ASSERT_TRUE(QDir().mkpath(blocker));  // a directory where the file should be
    JournalOptions options = optionsFor(dir);
    options.retryIntervalMs = 60 * 60 * 1000;  // the test retries by hand
    Journal journal(options);
    journal.start();
    journal.record(at(kNow, EventKind::CallMissed, QStringLiteral("来电 8012")));
    journal.flush();
    EXPECT_FALSE(journal.available());
    EXPECT_EQ(journal.waiting(), 1);

    ASSERT_TRUE(QDir(blocker).removeRecursively());
    journal.record(at(kNow.addSecs(1), EventKind::CallAnswered));
    journal.flush();
    EXPECT_TRUE(journal.available());
    EXPECT_EQ(journal.waiting(), 0);
    EXPECT_EQ(journal.queryNow({}).size(), 2);
}

TEST(JournalWriter, MemoryIsBoundedWhileTheFileIsUnusable) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(QDir(dir.path()).filePath(QStringLiteral("journal.db"))));
    JournalOptions options = optionsFor(dir);
    options.memoryBound = 5;
    options.retryIntervalMs = 60 * 60 * 1000;
    Journal journal(options);
    journal.start();
    for (int i = 0; i < 8; ++i) journal.record(at(kNow.addSecs(i), EventKind::CallShown));
    journal.flush();
    EXPECT_EQ(journal.waiting(), 5);
    EXPECT_EQ(journal.dropped(), 3);
}

TEST(JournalWriter, DamagedFileIsMovedAsideAtStartAndNewEventsAreWritten) {
    QTemporaryDir dir;
    {
        QFile f(QDir(dir.path()).filePath(QStringLiteral("journal.db")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, '\x5A'));
    }
    Journal journal(optionsFor(dir));
    journal.start();
    journal.record(at(kNow, EventKind::Exit));
    journal.flush();
    EXPECT_TRUE(journal.available());
    EXPECT_TRUE(QFile::exists(journal.movedAside()));
    EXPECT_EQ(journal.queryNow({}).size(), 1);
}

TEST(JournalWriter, PruningKeepsTheConfiguredNumberOfDays) {
    QTemporaryDir dir;
    JournalOptions options = optionsFor(dir);
    options.keepDays = 30;
    options.pruneStep = 7;
    Journal journal(options);
    journal.start();
    for (int day = 0; day < 40; ++day) journal.record(at(kNow.addDays(-day), EventKind::LinkLost));
    journal.flush();
    // Start-up pruning may already have taken some of the old ones; together days 31..39 go.
    EXPECT_LE(journal.pruneNow(kNow), 9);
    const auto rows = journal.queryNow({});
    EXPECT_EQ(rows.size(), 31);
    EXPECT_EQ(rows.last().time, kNow.addDays(-30));
}

// Limits the size of files this process may write, as a full disk would (also for root).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

  private:
    rlimit saved_{};
};

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// 17 events while journal.db cannot grow (the disk is full for it): the exit keeps them in
// journal.pending, which is small enough to fit; the next start writes them into the database,
// in order, and removes the file.
TEST(JournalExit, EventsTheFileCannotTakeReachItAtTheNextStart) {
    QTemporaryDir dir;
    {
        Journal first(optionsFor(dir));
        first.start();
        first.record(at(kNow, EventKind::SerialOpened));
        first.flush();  // journal.db exists and has room for no more
    }
    {
        // Room for a small file, not for the database's log of a write; it lasts until the
        // journal has ended.
        FileSizeLimit full(8192);
        JournalOptions options = optionsFor(dir);
        options.retryIntervalMs = 60 * 60 * 1000;
        Journal journal(options);
        journal.start();
        for (int i = 1; i <= 17; ++i)
            journal.record(
                at(kNow.addSecs(i), EventKind::CallShown, QStringLiteral("来电 %1").arg(i)));
        journal.flush();
        ASSERT_FALSE(journal.available());
        EXPECT_EQ(journal.secureForExit(), 0);
        EXPECT_EQ(journal.waiting(), 0);
        // The exit's own event, recorded after the dialog, is kept by the journal's end.
        journal.record(at(kNow.addSecs(18), EventKind::Exit));
    }
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath("journal.pending")));

    Journal next(optionsFor(dir));
    QSignalSpy taken(&next, &Journal::pendingTaken);
    next.start();
    next.flush();
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath("journal.pending")));
    const auto rows = next.queryNow({});
    ASSERT_EQ(rows.size(), 19);
    for (int i = 0; i < 19; ++i) EXPECT_EQ(rows[i].time, kNow.addSecs(18 - i));
    EXPECT_EQ(rows[0].kind, EventKind::Exit);
    ASSERT_TRUE(taken.wait(5000) || !taken.isEmpty());
    EXPECT_EQ(taken[0][0].toInt(), 18);
}

// Neither journal.db nor journal.pending can be written: the exit says how many events are lost.
TEST(JournalExit, SaysHowManyEventsCouldBeKeptNowhere) {
    QTemporaryDir dir;
    for (const char* blocked : {"journal.db", "journal.pending"})
        ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromLatin1(blocked)));
    JournalOptions options = optionsFor(dir);
    options.retryIntervalMs = 60 * 60 * 1000;
    Journal journal(options);
    journal.start();
    for (int i = 0; i < 17; ++i) journal.record(at(kNow.addSecs(i), EventKind::CallShown));
    EXPECT_EQ(journal.secureForExit(), 17);
    EXPECT_EQ(journal.waiting(), 17);
}

// A journal.pending of which one line is damaged: the good lines go in, the file is kept aside.
TEST(JournalExit, ADamagedPendingFileIsKeptAsideAfterItsGoodLinesGoIn) {
    QTemporaryDir dir;
    const QString pending = QDir(dir.path()).filePath("journal.pending");
    const QByteArray bytes = journal::pendingLine(at(kNow, EventKind::LinkLost)) +
                             "{\"time\": 12, \"kin\n" +
                             journal::pendingLine(at(kNow.addSecs(1), EventKind::LinkRestored));
    {
        QFile f(pending);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    Journal journal(optionsFor(dir));
    QSignalSpy taken(&journal, &Journal::pendingTaken);
    journal.start();
    journal.flush();
    EXPECT_EQ(journal.queryNow({}).size(), 2);
    EXPECT_FALSE(QFile::exists(pending));
    ASSERT_TRUE(taken.wait(5000) || !taken.isEmpty());
    const QString aside = taken[0][1].toString();
    EXPECT_TRUE(QFileInfo(aside).fileName().startsWith("journal.pending.damaged-"));
    EXPECT_EQ(fileBytes(aside), bytes);
}

// journal.db renamed, then deleted while the console runs: the events after each go into a
// journal.db at the path, none into a file nobody sees again.
TEST(JournalWriter, AFileRenamedOrDeletedWhileInUseIsOpenedAnew) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("journal.db");
    Journal journal(optionsFor(dir));
    journal.start();
    journal.record(at(kNow, EventKind::SerialOpened));
    journal.flush();
    ASSERT_TRUE(QFile::rename(path, path + ".old"));
    for (int i = 1; i <= 22; ++i) journal.record(at(kNow.addSecs(i), EventKind::CallShown));
    journal.flush();
    EXPECT_EQ(journal.queryNow({}).size(), 22);
    ASSERT_TRUE(QFile::remove(path));
    journal.record(at(kNow.addSecs(30), EventKind::Exit));
    journal.flush();
    const auto rows = journal.queryNow({});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].kind, EventKind::Exit);
    EXPECT_TRUE(QFile::exists(path));
}

struct KeepDaysCase {
    const char* name;
    const char* value;  // nullptr: no key
    int expected;
};

// Shown in test output instead of the raw bytes of the case.
void PrintTo(const KeepDaysCase& c, std::ostream* os) { *os << c.name; }

class KeepDaysTest : public ::testing::TestWithParam<KeepDaysCase> {};

TEST_P(KeepDaysTest, ReadFromConsoleIni) {
    QTemporaryDir dir;
    if (GetParam().value) {
        QSettings ini(QDir(dir.path()).filePath(QStringLiteral("console.ini")),
                      QSettings::IniFormat);
        ini.setValue(QStringLiteral("journal/keepDays"), QString::fromLatin1(GetParam().value));
    }
    EXPECT_EQ(JournalOptions::fromConsoleIni(dir.path()).keepDays, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, KeepDaysTest,
    ::testing::Values(KeepDaysCase{"Missing", nullptr, 365}, KeepDaysCase{"Thirty", "30", 30},
                      KeepDaysCase{"Spaces", " 90 ", 90}, KeepDaysCase{"Zero", "0", 365},
                      KeepDaysCase{"Negative", "-5", 365}, KeepDaysCase{"Text", "year", 365}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
