// journal.db: schema, round trip through bound parameters, filters, pruning, damaged and locked
// files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include "journal/journal_store.h"

namespace {

using journal::EventKind;
using journal::JournalEvent;
using journal::JournalFilter;
using journal::JournalStore;
using journal::StoreStatus;

// The tests open a JournalStore on a journal.db in a temporary directory, append events built by
// event() and read them back, either with the store's query() or, for facts about the file itself,
// with scalar() on a separate connection. Times are offsets from this fixed noon, so expected
// orders and ranges do not depend on the day of the run. The filter cases reuse the same fixture
// with a parameter, and the last three tests put a damaged file, a directory or another
// connection's lock in the store's way.
const QDateTime kNoon(QDate(2024, 3, 10), QTime(12, 0));

// The port decides number and name: 12 gives "8012" and "调度12", 5 gives "8005" because arg() pads
// to two digits. With kNoPort both stay empty. Negative minutes lie before noon.
JournalEvent event(qint64 minutesAfterNoon, EventKind kind, int port = journal::kNoPort,
                   const QString& detail = QStringLiteral("细节")) {
    return {kNoon.addSecs(60 * minutesAfterNoon),
            kind,
            port,
            port == journal::kNoPort ? QString()
                                     : QStringLiteral("80%1").arg(port, 2, 10, QLatin1Char('0')),
            port == journal::kNoPort ? QString() : QStringLiteral("调度%1").arg(port),
            detail};
}

// Reads one value with a connection of the test's own.
QVariant scalar(const QString& path, const QString& sql) {
    QVariant value;
    {
        // The handles live in an inner block because removeDatabase() must run after the last
        // QSqlDatabase and QSqlQuery on the connection are gone; otherwise Qt warns that it is
        // still in use.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        // If opening or the statement fails, value stays an invalid QVariant, which converts to 0
        // or an empty string, so the failure shows in the caller's expectation.
        if (q.exec(sql) && q.next()) value = q.value(0);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    return value;
}

class JournalStoreTest : public ::testing::Test {
  protected:
    // Declaration order matters: path is built from dir and store from path, and destruction runs
    // backwards, so the store is gone before its directory is deleted.
    QTemporaryDir dir;
    QString path = QDir(dir.path()).filePath(QStringLiteral("journal.db"));
    JournalStore store{path, QStringLiteral("store-under-test")};
};

TEST_F(JournalStoreTest, NewFileGetsSchemaVersionWalAndBothIndexes) {
    ASSERT_EQ(store.open(), StoreStatus::Ok);
    store.close();
    EXPECT_EQ(scalar(path, QStringLiteral("PRAGMA user_version")).toInt(),
              JournalStore::kSchemaVersion);
    // WAL mode is stored in the database file itself, so this second connection sees what the
    // store chose.
    EXPECT_EQ(scalar(path, QStringLiteral("PRAGMA journal_mode")).toString(),
              QStringLiteral("wal"));
    EXPECT_EQ(scalar(path, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index' "
                                          "AND name IN ('events_time','events_port')"))
                  .toInt(),
              2);
}

TEST_F(JournalStoreTest, UnderAGroupUmaskTheNewFileAndItsWalAreGroupWritable) {
    // What the console sets in a data directory several users share.
    const mode_t before = ::umask(S_IWOTH);
    // The status is checked only after the umask is back: a failing ASSERT returns from the test
    // at once and would leave the changed mask to the whole process.
    const StoreStatus opened = store.open();
    ::umask(before);
    ASSERT_EQ(opened, StoreStatus::Ok);
    ASSERT_EQ(store.append({event(0, EventKind::LinkLost)}), StoreStatus::Ok);
    // The store must still be open here, since SQLite normally deletes the -wal and -shm files
    // when the last connection closes.
    for (const QString& name : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
        EXPECT_TRUE(QFile::permissions(name).testFlag(QFileDevice::WriteGroup))
            << name.toStdString();
    store.close();
}

TEST_F(JournalStoreTest, TextFromTheSwitchTravelsAsDataAndComesBackNewestFirst) {
    ASSERT_EQ(store.open(), StoreStatus::Ok);
    JournalEvent hostile =
        event(1, EventKind::CallShown, 12, QStringLiteral("'); DROP TABLE events; --"));
    // Both quote characters, a backslash and the LIKE wildcards % and _ have to come back
    // unchanged; the whole-event comparison below covers them.
    hostile.name = QStringLiteral("O'Neil\"\\%_");
    const QVector<JournalEvent> events = {event(0, EventKind::LinkLost), hostile,
                                          event(2, EventKind::LinkRestored)};
    ASSERT_EQ(store.append(events), StoreStatus::Ok);
    const QVector<JournalEvent> rows = store.query({});
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], events[2]);
    EXPECT_EQ(rows[1], hostile);
    EXPECT_EQ(rows[2], events[0]);
    EXPECT_EQ(rows[2].port, journal::kNoPort);
}

struct FilterCase {
    const char* name;
    JournalFilter filter;
    QVector<int> expectedMinutes;  // newest first
};

class JournalFilterTest : public JournalStoreTest,
                          public ::testing::WithParamInterface<FilterCase> {};

TEST_P(JournalFilterTest, ReturnsExactlyTheMatchingEventsNewestFirst) {
    ASSERT_EQ(store.open(), StoreStatus::Ok);
    // The last event has no port, yet its detail mentions 8012 and 调度12, so filtering by port and
    // searching by text give different rows.
    ASSERT_EQ(store.append(
                  {event(-24 * 60, EventKind::CallShown, 12),  // yesterday noon
                   event(0, EventKind::CallShown, 12), event(1, EventKind::CallMissed, 12),
                   event(2, EventKind::CallShown, 13),
                   event(3, EventKind::AccessRefused, journal::kNoPort, QStringLiteral("密码错误")),
                   event(4, EventKind::CallMissed, journal::kNoPort,
                         QStringLiteral("03/10 12:04   8012 调度12"))}),
              StoreStatus::Ok);
    const JournalFilter& f = GetParam().filter;
    QVector<int> minutes;
    for (const JournalEvent& e : store.query(f)) {
        // Turns the time back into the offset that identifies the event: yesterday noon is -86400
        // seconds, so -1440.
        minutes << static_cast<int>(kNoon.secsTo(e.time) / 60);
        EXPECT_TRUE(journal::matchesFilter(f, e)) << "query and live filter disagree";
    }
    EXPECT_EQ(minutes, GetParam().expectedMinutes);
}

const QDateTime kToday = kNoon.date().startOfDay();
const QDateTime kTomorrow = kNoon.date().addDays(1).startOfDay();

// A field left at its default does not restrict the result. "8012" finds minutes 1, 0 and -1440 by
// number and minute 4 by detail, while port 12 with today's range leaves only 1 and 0.
INSTANTIATE_TEST_SUITE_P(
    Filters, JournalFilterTest,
    ::testing::Values(
        FilterCase{"Everything", {}, {4, 3, 2, 1, 0, -1440}},
        FilterCase{"Today", {.from = kToday, .to = kTomorrow}, {4, 3, 2, 1, 0}},
        FilterCase{"Yesterday", {.from = kToday.addDays(-1), .to = kToday}, {-1440}},
        FilterCase{"KindMissed", {.kind = EventKind::CallMissed}, {4, 1}},
        FilterCase{"PortIndex", {.from = kToday, .to = kTomorrow, .port = 12}, {1, 0}},
        FilterCase{"NumberTextAlsoFindsDetail", {.text = QStringLiteral("8012")}, {4, 1, 0, -1440}},
        FilterCase{"NamePart", {.text = QStringLiteral("调度13")}, {2}},
        FilterCase{"Limit", {.limit = 2}, {4, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JournalStoreTest, PruneRemovesOnlyOlderEventsInSteps) {
    ASSERT_EQ(store.open(), StoreStatus::Ok);
    QVector<JournalEvent> events;
    for (int i = 0; i < 25; ++i) events << event(-i * 24 * 60, EventKind::LinkLost);
    ASSERT_EQ(store.append(events), StoreStatus::Ok);
    const QDateTime before = kNoon.addDays(-9).addSecs(-1);  // days 10..24 back are older
    // The second argument caps one step: 15 events are older, so the calls remove 10, 5 and then
    // 0. The event exactly 9 days back is one second too young and stays, leaving days 0 to 9.
    EXPECT_EQ(store.prune(before, 10), 10);
    EXPECT_EQ(store.prune(before, 10), 5);
    EXPECT_EQ(store.prune(before, 10), 0);
    EXPECT_EQ(store.query({}).size(), 10);
}

TEST_F(JournalStoreTest, DamagedFileIsKeptAsideAndANewOneStarted) {
    const QByteArray garbage(4096, 'x');
    {
        // The inner block closes the file, so all its bytes are written before the store looks at
        // it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    ASSERT_EQ(store.open(), StoreStatus::Ok);
    ASSERT_FALSE(store.movedAside().isEmpty());
    QFile aside(store.movedAside());
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), garbage);
    EXPECT_EQ(store.append({event(0, EventKind::Exit)}), StoreStatus::Ok);
    EXPECT_EQ(store.query({}).size(), 1);
}

TEST_F(JournalStoreTest, PathThatIsADirectoryCannotBeOpened) {
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_NE(store.open(), StoreStatus::Ok);
    EXPECT_FALSE(store.isOpen());
    // After a failed open, append() reports CannotOpen rather than accepting the event.
    EXPECT_EQ(store.append({event(0, EventKind::Exit)}), StoreStatus::CannotOpen);
}

TEST_F(JournalStoreTest, FileLockedByAnotherWriterIsReportedLockedAndNothingIsHalfWritten) {
    ASSERT_EQ(store.open(), StoreStatus::Ok);
    {
        QSqlDatabase other =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(path);
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        // Two events are offered so that a partly written batch would show as a row in the query
        // after the rollback.
        EXPECT_EQ(store.append({event(0, EventKind::Exit), event(1, EventKind::Exit)}),
                  StoreStatus::Locked);
        q.exec(QStringLiteral("ROLLBACK"));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    EXPECT_EQ(store.query({}).size(), 0);
    EXPECT_EQ(store.append({event(0, EventKind::Exit)}), StoreStatus::Ok);
}

}  // namespace
