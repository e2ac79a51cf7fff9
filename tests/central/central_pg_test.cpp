// The room's shared store on a real PostgreSQL server started by the test: history sent once
// across an outage and a kill, returned calls shown across consoles, the schema applied once, and
// a role without rights told clearly.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <future>
#include <memory>

#include "central/central_sync.h"
#include "central/room_queries.h"
#include "journal/journal.h"
#include "missed_calls/missed_call_book.h"
#include "store/call_record_file.h"
#include "support/pg_server.h"
#include "support/run_until.h"
#include "room_fixture.h"

namespace {

using central::CentralSync;
using central::ServerStatus;
using testing_support::LocalHistory;
using testing_support::PgServer;

// The documented role of a console: reads and adds rows, nothing else.
const QString kConsoleRoleGrants = QStringLiteral(
    "GRANT SELECT, INSERT ON room_schema_version, room_event, room_call_record, "
    "room_missed_call, room_missed_return TO %1");

// A named array at namespace scope, because a string literal cannot itself be a template argument.
constexpr char kRoomStorePrefix[] = "room";

// The base class supplies the server, the database name and count(). This class adds console
// settings, short sync intervals and a wait. Since database_ goes into the URL that settingsFor
// builds, the consoles of one test meet in the same database.
class RoomStore : public testing_support::RoomDatabaseTest<kRoomStorePrefix> {
  protected:
    // A failed ASSERT leaves the test body at once, possibly between stop() and startAgain(). The
    // probe query notices a server that is still down and starts it, so a failure here does not
    // spill over into what runs next.
    void TearDown() override {
        if (!server().sql(QStringLiteral("SELECT 1"))) server().startAgain();
    }
    central::StatementGuard& guard() { return guard_; }

    // Console name and keyboard number are set after the URL is parsed, so two calls can describe
    // two consoles on one database. Without a role the superuser is used, which may create the
    // tables.
    central::CentralSettings settingsFor(const QString& console, int keyboard,
                                         const QString& role = PgServer::kSuperuser) const {
        central::CentralSettings s = central::parseCentralUrl(server().url(role, database_));
        s.console = console;
        s.keyboard = keyboard;
        return s;
    }
    // Intervals are fractions of a second so that an outage and its recovery fit well inside the
    // 20 second wait. The directory is the one the test writes its local history to, and it must
    // be declared before the sync so that it outlives it.
    static central::SyncOptions fastOptions(const QTemporaryDir& dir) {
        central::SyncOptions o;
        o.dataDir = dir.path();
        o.pollMs = 50;
        o.retryMs = 100;
        o.maxRetryMs = 300;
        o.catchUpMs = 500;
        return o;
    }
    // The condition is checked repeatedly until it holds or the deadline passes, so it must bear
    // being run many times. Several callers put syncNow() in it, and then each check also asks for
    // what is still waiting to be sent.
    bool waitUntil(const std::function<bool()>& done, int deadlineMs = 20000) {
        return testing_support::runSteps(done, deadlineMs, 20);
    }

    // Lent to the RoomServer objects made in a test body. As a member of the fixture it outlives
    // them.
    central::StatementGuard guard_;
};

// Rows are written in three stages: 3 events and 2 calls before the sync exists, 2 and 1 while it
// is connected, 4 and 2 while the server is down. The server must end up with 9 events and 5
// calls, of which just the first stage is marked as backfilled.
TEST_F(RoomStore, HistoryReachesTheServerOnceAcrossAServerRestart) {
    QTemporaryDir dir;
    LocalHistory history(dir.path());
    history.events(3);
    history.calls(2);

    CentralSync sync(settingsFor(QStringLiteral("pc1-1"), 1), fastOptions(dir));
    sync.start({});
    ASSERT_TRUE(waitUntil([&] { return sync.status() == ServerStatus::Ok; }));
    // Both halves are needed: an empty outbox speaks for the console, the row count for the
    // server.
    ASSERT_TRUE(waitUntil(
        [&] { return sync.syncNow() == 0 && count("SELECT count(*) FROM room_event") == 3; }));
    EXPECT_EQ(count("SELECT count(*) FROM room_event WHERE backfilled"), 3)
        << "what the console kept before it joined is marked";
    EXPECT_EQ(count("SELECT count(*) FROM room_call_record WHERE backfilled"), 2);

    // Written after the sync has started, so these rows must arrive without the backfilled mark.
    // The last check of this test, still 3, depends on that.
    history.events(2);
    history.calls(1);
    ASSERT_TRUE(waitUntil(
        [&] { return sync.syncNow() == 0 && count("SELECT count(*) FROM room_event") == 5; }));

    // The server goes away mid-shift; the console works on and its outbox grows on disk.
    server().stop();
    // Four events and two calls give the outbox of 6 awaited below.
    history.events(4);
    history.calls(2);
    ASSERT_TRUE(waitUntil([&] { return sync.status() == ServerStatus::Unreachable; }));
    EXPECT_EQ(central::statusText(sync.status()), QStringLiteral("中心数据库未连接"));
    EXPECT_TRUE(waitUntil([&] { return sync.syncNow() == 6; }));

    ASSERT_TRUE(server().startAgain()) << server().error().toStdString();
    ASSERT_TRUE(
        waitUntil([&] { return sync.status() == ServerStatus::Ok && sync.syncNow() == 0; }));
    EXPECT_EQ(count("SELECT count(*) FROM room_event"), history.eventCount());
    // The total alone could hide one row lost and another sent twice: 9 rows with 8 distinct
    // details. Equal totals and distinct counts rule that out.
    EXPECT_EQ(count("SELECT count(DISTINCT detail) FROM room_event"), history.eventCount());
    EXPECT_EQ(count("SELECT count(*) FROM room_call_record"), history.callCount());
    EXPECT_EQ(count("SELECT count(DISTINCT record_no) FROM room_call_record"), history.callCount());
    EXPECT_EQ(count("SELECT count(*) FROM room_event WHERE backfilled"), 3);
}

// The first process fills its outbox with the server down and is killed, and a second one on the
// same directory must deliver it. SIGKILL lets no destructor or final flush run, so what the
// second process sends can come from disk alone.
TEST_F(RoomStore, AConsoleKilledWithAFullOutboxSendsItOnceAfterRestart) {
    QTemporaryDir dir;
    LocalHistory history(dir.path());
    history.events(40);
    history.calls(25);
    // The QSettings object is a temporary: its destructor writes the file at the end of this
    // statement, before a probe process is started to read it.
    QSettings(dir.filePath(QStringLiteral("console.ini")), QSettings::IniFormat)
        .setValue(QStringLiteral("central/url"), server().url(PgServer::kSuperuser, database_));
    // Stopped before the first probe starts, so none of the 65 rows (40 events and 25 calls) can
    // get out early.
    server().stop();

    auto probe = [&] { return testing_support::startSyncProbe(CENTRAL_PROBE_PATH, dir.path()); };
    // Reading drains the process's output, and a line may arrive in pieces, so the text is
    // gathered in seen and its last line compared. A half-received line matches nothing and the
    // next check tries again. Each process needs its own empty buffer.
    auto lastLine = [](QProcess& p, QByteArray& seen) {
        seen += p.readAllStandardOutput();
        const QList<QByteArray> lines = seen.trimmed().split('\n');
        return lines.isEmpty() ? QByteArray() : lines.last().trimmed();
    };

    QByteArray out;
    auto first = probe();
    ASSERT_TRUE(waitUntil([&] { return lastLine(*first, out) == "outbox 65 unreachable"; }))
        << out.toStdString();
    ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
    // Waits until the killed process is gone, so that two processes do not work on the same
    // directory at once.
    first->waitForFinished();

    ASSERT_TRUE(server().startAgain()) << server().error().toStdString();
    // Without this the first process's last line would still stand in the buffer when the second
    // one is read.
    out.clear();
    auto second = probe();
    EXPECT_TRUE(waitUntil([&] { return lastLine(*second, out) == "outbox 0 ok"; }))
        << out.toStdString();
    ::kill(static_cast<pid_t>(second->processId()), SIGKILL);
    second->waitForFinished();
    EXPECT_EQ(count("SELECT count(*) FROM room_event"), 40);
    EXPECT_EQ(count("SELECT count(DISTINCT detail) FROM room_event"), 40);
    EXPECT_EQ(count("SELECT count(*) FROM room_call_record"), 25);
}

// The return travels from book B through sync b and the server to sync a and into book A. The
// books are declared before the syncs, so they are still alive while the syncs that call into them
// are destroyed.
TEST_F(RoomStore, ACallReturnedOnOneConsoleShowsReturnedOnTheOther) {
    QTemporaryDir dirA;
    QTemporaryDir dirB;
    missed_calls::MissedCallBook bookA(dirA.path());
    missed_calls::MissedCallBook bookB(dirB.path());
    // Only the notification can bring the return within the test's time: the catch-up is slow.
    central::SyncOptions slowCatchUp = fastOptions(dirA);
    // Ten minutes, against a wait of ten seconds for the return below.
    slowCatchUp.catchUpMs = 600000;
    CentralSync a(settingsFor(QStringLiteral("pc1-1"), 1), slowCatchUp);
    slowCatchUp.dataDir = dirB.path();
    CentralSync b(settingsFor(QStringLiteral("pc2-2"), 2), slowCatchUp);
    // Each book is joined to its own sync in both directions: the two listeners carry local
    // changes out, and the signal brings returns made elsewhere back in. This is done before
    // start() so that nothing arrives while the wiring is incomplete.
    for (auto [sync, book] : {std::pair{&a, &bookA}, std::pair{&b, &bookB}}) {
        book->setAddedListener([sync](const auto& call) { sync->addMissedCall(call); });
        book->setHandledListener([sync](const auto& call) { sync->addMissedReturn(call); });
        // The sync is also the context object, so the connection ends with it.
        QObject::connect(sync, &CentralSync::returnsArrived, sync,
                         [book](const auto& marks) {
                             central::applyReturns(*book, marks);
                         });
        sync->start({});
    }
    // Both must be connected before the call is returned. PostgreSQL delivers a notification just
    // to sessions already listening, and a return missed by A would then wait for the slow
    // catch-up.
    ASSERT_TRUE(waitUntil(
        [&] { return a.status() == ServerStatus::Ok && b.status() == ServerStatus::Ok; }));

    // The same call rang out on both consoles, stamped a second apart; another port too.
    const QDateTime rang = QDateTime::currentDateTime().addSecs(-60);
    bookA.add(17, QStringLiteral(" 03/10 09:05   8017"), rang);
    bookA.add(18, QStringLiteral(" 03/10 09:05   8018"), rang);
    // Same port and same printed text as A's first call but one second later, so matching the two
    // must not demand equal times.
    bookB.add(17, QStringLiteral(" 03/10 09:05   8017"), rang.addSecs(1));
    const QDateTime returned = QDateTime::currentDateTime();
    // Book B holds a single call, port 17, so index 0 can mean no other.
    ASSERT_TRUE(bookB.markHandled(0, returned));

    ASSERT_TRUE(waitUntil([&] { return bookA.entries()[0].handled(); }, 10000));
    // The label is built on the number 2 of the other console, not on its full name pc2-2.
    EXPECT_EQ(bookA.entries()[0].handledBy, QStringLiteral("2号台"));
    // Compared to the second, so a difference in milliseconds does not fail the test.
    EXPECT_EQ(bookA.entries()[0].handledAt.toString(QStringLiteral("hh:mm:ss")),
              returned.toString(QStringLiteral("hh:mm:ss")));
    EXPECT_FALSE(bookA.entries()[1].handled()) << "another port's call stays open";
    EXPECT_TRUE(bookB.entries()[0].handledBy.isEmpty()) << "returned here, not elsewhere";
    // Two calls from A and one from B: the call seen twice keeps a row for each console.
    EXPECT_EQ(count("SELECT count(*) FROM room_missed_call"), 3);

    // Kept across a restart of console A.
    missed_calls::MissedCallBook reread(dirA.path());
    // A new book on the same directory knows just what bookA has put on disk, so finding the mark
    // here shows it was saved and not merely held in memory.
    reread.load(QDateTime::currentDateTime());
    EXPECT_EQ(reread.entries()[0].handledBy, QStringLiteral("2号台"));
}

// The server keeps what each console sent, and duplicates are merged when the room is queried: 3
// stored call records come back as 2 calls, while the 2 and 3 events come back as 5.
TEST_F(RoomStore, TheRoomsViewShowsEveryConsoleAndCountsACallSeenTwiceOnce) {
    QTemporaryDir dirA;
    QTemporaryDir dirB;
    LocalHistory a(dirA.path());
    LocalHistory b(dirB.path());
    a.events(2);
    b.events(3);
    // The same call recorded by both consoles, its start a second apart; and one call of A only.
    store::CallRecordFile recordsA(dirA.path());
    store::CallRecordFile recordsB(dirB.path());
    recordsA.open();
    recordsB.open();
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    recordsA.append({QStringLiteral("8012"), QStringLiteral("8001"),
                     today + QStringLiteral(" 09:00:00"), today + QStringLiteral(" 09:02:00")});
    recordsB.append({QStringLiteral("8012"), QStringLiteral("8001"),
                     today + QStringLiteral(" 09:00:01"), today + QStringLiteral(" 09:02:01")});
    recordsA.append({QStringLiteral("8013"), QStringLiteral("8001"),
                     today + QStringLiteral(" 10:00:00"), today + QStringLiteral(" 10:01:00")});
    CentralSync syncA(settingsFor(QStringLiteral("pc1-1"), 1), fastOptions(dirA));
    CentralSync syncB(settingsFor(QStringLiteral("pc2-2"), 2), fastOptions(dirB));
    syncA.start({});
    syncB.start({});
    // Three rows, not two: both copies of the shared call must be stored before the query below
    // can show that it merges them.
    ASSERT_TRUE(waitUntil([&] {
        return syncA.syncNow() == 0 && syncB.syncNow() == 0 &&
               count("SELECT count(*) FROM room_call_record") == 3;
    }));

    central::RoomQueries room(settingsFor(QStringLiteral("pc1-1"), 1));
    QVector<central::RoomEvent> events;
    bool answered = false;
    central::RoomEventFilter all;
    all.from = QDate::currentDate().startOfDay();
    all.to = QDate::currentDate().addDays(1).startOfDay();
    // The answer comes later through the callback, which writes to locals of this test, so the
    // test has to wait for it. Because answered takes the value of ok, a failed query leaves it
    // false and the wait runs out.
    room.events(all, [&](const QVector<central::RoomEvent>& rows, bool ok) {
        events = rows;
        answered = ok;
    });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_EQ(events.size(), 5);
    central::RoomEventFilter second = all;
    // The filter takes the label with the console's number, whereas the rows found carry the
    // configured name, pc2-2. Three of the five events are B's.
    second.console = QStringLiteral("2号台");
    answered = false;
    room.events(second, [&](const QVector<central::RoomEvent>& rows, bool ok) {
        events = rows;
        answered = ok;
    });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    ASSERT_EQ(events.size(), 3);
    EXPECT_EQ(events[0].console, QStringLiteral("pc2-2"));

    QVector<central::RoomCallRecord> calls;
    answered = false;
    // The first and last day are the same date, and calls of that day are returned, so the last
    // day is included.
    room.callRecords(QDate::currentDate(), QDate::currentDate(),
                     [&](const QVector<central::RoomCallRecord>& rows, bool ok) {
                         calls = rows;
                         answered = ok;
                     });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    // The starts 09:00:00 and 09:00:01 between the same numbers fall together, and 10:00:00 stays
    // apart.
    ASSERT_EQ(calls.size(), 2) << "the call both consoles recorded counts once";
    EXPECT_EQ(calls[0].console, QStringLiteral("pc1-1"))
        << "for the console that recorded it first";
    EXPECT_EQ(calls[0].record.start, today + QStringLiteral(" 09:00:00"));
    EXPECT_EQ(calls[1].record.calling, QStringLiteral("8013"));
}

// Here the console name cannot tell the two records apart, so merging must work without it: both
// rows are stored under diaodu-1, one second apart, and the query gives one call.
TEST_F(RoomStore, TwoConsolesOfOneNameSeeingOneCallCountItOnce) {
    QTemporaryDir dirA;
    QTemporaryDir dirB;
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    store::CallRecordFile recordsA(dirA.path());
    store::CallRecordFile recordsB(dirB.path());
    recordsA.open();
    recordsB.open();
    recordsA.append({QStringLiteral("8012"), QStringLiteral("8001"),
                     today + QStringLiteral(" 09:00:00"), today + QStringLiteral(" 09:02:00")});
    recordsB.append({QStringLiteral("8012"), QStringLiteral("8001"),
                     today + QStringLiteral(" 09:00:01"), today + QStringLiteral(" 09:02:01")});
    // Two PCs left at one name: one call, seen by both.
    CentralSync syncA(settingsFor(QStringLiteral("diaodu-1"), 1), fastOptions(dirA));
    CentralSync syncB(settingsFor(QStringLiteral("diaodu-1"), 1), fastOptions(dirB));
    syncA.start({});
    syncB.start({});
    ASSERT_TRUE(waitUntil([&] {
        return syncA.syncNow() == 0 && syncB.syncNow() == 0 &&
               count("SELECT count(*) FROM room_call_record") == 2;
    }));
    central::RoomQueries room(settingsFor(QStringLiteral("diaodu-1"), 1));
    QVector<central::RoomCallRecord> calls;
    bool answered = false;
    room.callRecords(QDate::currentDate(), QDate::currentDate(),
                     [&](const QVector<central::RoomCallRecord>& rows, bool ok) {
                         calls = rows;
                         answered = ok;
                     });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_EQ(calls.size(), 1) << "one call, not one for each record of a shared name";
}

// Four connections race to set up an empty database. Each must report Ok, whether it applied the
// schema itself or found it applied by another.
TEST_F(RoomStore, ConsolesStartingTogetherApplyTheSchemaOnce) {
    constexpr int kConsoles = 4;
    std::vector<std::future<ServerStatus>> starts;
    for (int k = 1; k <= kConsoles; ++k) {
        const central::CentralSettings s = settingsFor(QStringLiteral("pc-%1").arg(k), k);
        // The async policy gives each start a thread of its own; the default one might defer them
        // to get() and run them one after another. Settings are built on the test's thread and
        // captured by value.
        starts.push_back(std::async(std::launch::async, [s, k] {
            central::StatementGuard guard;
            // The second argument names the Qt database connection. Such names are shared by the
            // whole process and a connection belongs to the thread that opened it, so each thread
            // needs its own name.
            central::RoomServer room(s, QStringLiteral("together-%1").arg(k),
                                     QStringLiteral("together"), guard);
            return room.connect();
        }));
    }
    for (auto& f : starts) EXPECT_EQ(f.get(), ServerStatus::Ok);
    // One row for each version: a version recorded twice would push the count above
    // kSchemaVersion.
    EXPECT_EQ(count("SELECT count(*) FROM room_schema_version"), central::kSchemaVersion)
        << "each version once";
    EXPECT_EQ(count("SELECT max(version) FROM room_schema_version"), central::kSchemaVersion);
}

// The order of steps matters. The bare role meets first a database without tables and later one
// whose tables it may not use, and gets a different status each time. The grants come after the
// owner has connected, since they name tables that must already exist.
TEST_F(RoomStore, RolesGetAClearAnswerAndTheDocumentedRoleCannotDrop) {
    // Roles belong to the whole server rather than to one database, so they may be left from an
    // earlier test. CREATE ROLE has no IF NOT EXISTS form, hence the block that looks them up
    // first.
    ASSERT_TRUE(server().sql(QStringLiteral(
        "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'bare') THEN "
        "CREATE ROLE bare LOGIN; END IF; IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = "
        "'writer') THEN CREATE ROLE writer LOGIN; END IF; END $$")));
    // Schema rights belong to a single database, so this runs in the test's own one. If PUBLIC
    // kept CREATE, the bare role could make the tables itself.
    ASSERT_TRUE(
        server().sql(QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC"), database_));

    // Before any schema, a role that may not create tables waits for the administrator.
    {
        central::RoomServer bare(settingsFor(QStringLiteral("b"), 1, QStringLiteral("bare")),
                                 QStringLiteral("bare-1"), QStringLiteral("bare"), guard());
        EXPECT_EQ(bare.connect(), ServerStatus::SchemaTooOld) << bare.lastError().toStdString();
    }
    // The owner's console applies it.
    {
        central::RoomServer owner(settingsFor(QStringLiteral("o"), 1), QStringLiteral("owner"),
                                  QStringLiteral("owner"), guard());
        ASSERT_EQ(owner.connect(), ServerStatus::Ok) << owner.lastError().toStdString();
    }
    // Granted to writer alone; bare is left without rights for the next step.
    ASSERT_TRUE(server().sql(kConsoleRoleGrants.arg(QStringLiteral("writer")), database_))
        << server().error().toStdString();

    // A role without rights on the tables is told so, through the sync's status and its text.
    QTemporaryDir bareDir;
    LocalHistory bareHistory(bareDir.path());
    bareHistory.events(1);
    CentralSync bare(settingsFor(QStringLiteral("b"), 1, QStringLiteral("bare")),
                     fastOptions(bareDir));
    bare.start({});
    ASSERT_TRUE(waitUntil([&] { return bare.status() == ServerStatus::NoRights; }));
    EXPECT_EQ(central::statusText(bare.status()), QStringLiteral("中心数据库拒绝：角色权限不足"));
    // The refused event stays in the outbox instead of being dropped.
    EXPECT_EQ(bare.syncNow(), 1) << "kept for when the rights are given";

    // The documented role sends, and cannot drop what it sent.
    QTemporaryDir writerDir;
    LocalHistory writerHistory(writerDir.path());
    writerHistory.events(2);
    CentralSync writer(settingsFor(QStringLiteral("w"), 2, QStringLiteral("writer")),
                       fastOptions(writerDir));
    writer.start({});
    ASSERT_TRUE(
        waitUntil([&] { return writer.status() == ServerStatus::Ok && writer.syncNow() == 0; }));
    EXPECT_EQ(count("SELECT count(*) FROM room_event WHERE console = 'w'"), 2);
    // Opened under a known connection name so that the test can send its own SQL over it as the
    // writer role. The object must stay alive while the queries below use the connection.
    central::RoomServer asWriter(settingsFor(QStringLiteral("w"), 2, QStringLiteral("writer")),
                                 QStringLiteral("writer-drop"), QStringLiteral("writer"), guard());
    ASSERT_EQ(asWriter.connect(), ServerStatus::Ok);
    QSqlQuery drop(QSqlDatabase::database(QStringLiteral("writer-drop")));
    // PostgreSQL lets a table be dropped by its owner, not by a role that was merely granted
    // rights on it. DELETE is a right of its own, and the grants give just SELECT and INSERT.
    EXPECT_FALSE(drop.exec(QStringLiteral("DROP TABLE room_event")));
    EXPECT_FALSE(drop.exec(QStringLiteral("DELETE FROM room_event")));
}

}  // namespace
