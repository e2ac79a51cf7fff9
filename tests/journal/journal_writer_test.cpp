// The journal writer: events reach the file from the worker, wait in memory while the file is
// unusable, and the retention setting comes from console.ini.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "journal/journal.h"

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

struct KeepDaysCase {
    const char* name;
    const char* value;  // nullptr: no key
    int expected;
};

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
