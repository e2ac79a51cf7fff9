// The room's shared store against a local PostgreSQL 15 started here: sync lag at the rate of 8
// busy consoles, a day of room events and a month of room statistics over a year of a busy room,
// the outbox's drain rate after an hour's outage, the sync's idle CPU (connected and with the
// server gone), the time from a cut to the condition and to the end of the program, and a fault
// soak that counts rows lost and duplicated.
// Sizes from the environment: BENCH_LAG_SECONDS (20), BENCH_EVENTS_PER_DAY (1000 a console),
// BENCH_OUTAGE_ROWS (144000: an hour of 8 consoles at 40 events a second), BENCH_IDLE_SECONDS (20),
// BENCH_SOAK_SECONDS (60).
#include <sys/resource.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QRandomGenerator>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <vector>

#include "central/central_sync.h"
#include "journal/journal.h"
#include "support/pg_server.h"
#include "support/tcp_proxy.h"

namespace {

using testing_support::PgServer;
using testing_support::TcpProxy;

// An unset, non-numeric, zero or negative variable gives the fallback, so no size can be zero and
// the divisions by seconds below stay defined. "20s" counts as non-numeric.
int envInt(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariable(name).toInt(&ok);
    return ok && v > 0 ? v : fallback;
}

// Waits in a nested event loop, so timers, queued signals and the syncs' callbacks on this thread
// keep running meanwhile; a plain sleep would hold them up. A slow handler can make the wait
// longer than asked.
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// User plus system time of the whole process since it began, all threads included, so only the
// difference of two readings means anything.
double cpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The console name and keyboard number are what tell the simulated consoles apart in one database.
central::CentralSettings settingsFor(const PgServer& server, const QString& db, int keyboard) {
    central::CentralSettings s = central::parseCentralUrl(server.url(PgServer::kSuperuser, db));
    s.console = QStringLiteral("bench-%1").arg(keyboard);
    s.keyboard = keyboard;
    return s;
}

// Milliseconds one statement takes, best of three.
double timeQuery(const PgServer& server, const QString& db, const QString& sql) {
    // The connection name is the same on every call, so it has to be removed again before the
    // function returns.
    QSqlDatabase conn = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("q"));
    conn.setHostName(server.socketDir());
    conn.setPort(PgServer::kPort);
    conn.setDatabaseName(db);
    conn.setUserName(PgServer::kSuperuser);
    // This value is returned unchanged when the connection cannot be opened, so a printed time of
    // 1000000000 ms means no measurement was made.
    double best = 1e9;
    if (conn.open()) {
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            QSqlQuery q(conn);
            q.setForwardOnly(true);
            q.exec(sql);
            // Reading to the last row puts the fetching of the result inside the measured time,
            // not just the execution.
            int rows = 0;
            while (q.next()) ++rows;
            best = std::min(best, t.nsecsElapsed() / 1e6);
        }
    }
    conn.close();
    // The handle must let go of the connection before removeDatabase, or Qt warns that it is still
    // in use. The queries have already gone with the loop body.
    conn = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("q"));
    return best;
}

// Lag is taken from the rows themselves, as received_at minus at. Server and consoles share one
// machine, so no clock difference enters. By default 8 consoles x 5 events x 20 s should give
// about 800 rows.
void syncLag(PgServer& server) {
    const int seconds = envInt("BENCH_LAG_SECONDS", 20);
    constexpr int kConsoles = 8;
    constexpr int kEventsPerSecond = 5;  // a console answering a call every few seconds
    server.sql(QStringLiteral("CREATE DATABASE lag"));
    // Locals are destroyed in reverse order: the syncs go first, then the journals that signal
    // them, and the directories both work in go last.
    std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    std::vector<std::unique_ptr<journal::Journal>> journals;
    std::vector<std::unique_ptr<central::CentralSync>> syncs;
    for (int k = 1; k <= kConsoles; ++k) {
        dirs.push_back(std::make_unique<QTemporaryDir>());
        journal::JournalOptions o;
        o.dataDir = dirs.back()->path();
        journals.push_back(std::make_unique<journal::Journal>(o));
        journals.back()->start();
        central::SyncOptions so;
        so.dataDir = o.dataDir;
        syncs.push_back(std::make_unique<central::CentralSync>(
            settingsFor(server, QStringLiteral("lag"), k), so));
        // The lambda keeps the plain pointer because the vector may move its unique_ptrs as it
        // grows, while the object stays put. Passing sync as the context also ends the connection
        // when it is destroyed and runs the call in its thread.
        central::CentralSync* sync = syncs.back().get();
        QObject::connect(journals.back().get(), &journal::Journal::written, sync,
                         [sync] { sync->sourcesChanged(); });
        syncs.back()->start({});
    }
    // Gives the consoles time to connect first, so that start-up is not counted as lag.
    runFor(1000);
    QTimer tick;
    int sent = 0;
    // One tick records one event in each journal, which makes 5 a second per console and 40 for
    // the room. The number in the detail runs across all consoles: 1 to 8 on the first tick, 9 to
    // 16 on the second.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        for (auto& j : journals)
            j->record({QDateTime::currentDateTime(),
                       journal::EventKind::CallShown,
                       3,
                       QStringLiteral("8003"),
                       {},
                       QStringLiteral("lag %1").arg(++sent)});
    });
    tick.start(1000 / kEventsPerSecond);
    runFor(seconds * 1000);
    tick.stop();
    // Time for the last events to arrive. A row that comes later is missing from both the count
    // and the percentiles.
    runFor(3000);
    const qint64 rows =
        server.number(QStringLiteral("SELECT count(*) FROM room_event"), QStringLiteral("lag"));
    const qint64 p50 = server.number(
        QStringLiteral("SELECT CAST(1000 * percentile_cont(0.5) WITHIN GROUP (ORDER BY "
                       "extract(epoch FROM received_at - at)) AS bigint) FROM room_event"),
        QStringLiteral("lag"));
    const qint64 p99 = server.number(
        QStringLiteral("SELECT CAST(1000 * percentile_cont(0.99) WITHIN GROUP (ORDER BY "
                       "extract(epoch FROM received_at - at)) AS bigint) FROM room_event"),
        QStringLiteral("lag"));
    std::printf(
        "sync lag, %d consoles x %d events/s for %d s: %lld rows, p50 %lld ms, p99 %lld ms\n",
        kConsoles, kEventsPerSecond, seconds, static_cast<long long>(rows),
        static_cast<long long>(p50), static_cast<long long>(p99));
}

void yearOfARoom(PgServer& server) {
    const int perDay = envInt("BENCH_EVENTS_PER_DAY", 1000);
    const QString db = QStringLiteral("year");
    server.sql(QStringLiteral("CREATE DATABASE year"));
    {
        // This short-lived sync is here only to create the tables; the scope ends it before the
        // bulk insert, so it does not work alongside the fill or the timed queries.
        QTemporaryDir dir;
        central::SyncOptions so;
        so.dataDir = dir.path();
        central::CentralSync sync(settingsFor(server, db, 1), so);
        sync.start({});
        runFor(1500);  // applies the schema
    }
    QElapsedTimer fill;
    fill.start();
    // Each console gets its events evenly spread over the year: at 1000 a day they are 86.4 s
    // apart, and 8 x 365 x 1000 makes 2,920,000 rows. The md5 of the name gives a console the same
    // id here and in the call records.
    server.sql(
        QStringLiteral(
            "INSERT INTO room_event (console_id, console, keyboard, seq, at, kind, port, number, "
            "detail) SELECT CAST(md5('pc-' || k) AS uuid), 'pc-' || k, k, n, timestamptz '2025-01-01' + n * (interval '1 day' / %1), "
            "1 + n % 20, n % 512, '80' || (n % 90), 'bench' FROM generate_series(1, 8) k, "
            "generate_series(1, 365 * %1) n")
            .arg(perDay),
        db);
    // A quarter as many calls as events: 250 a day per console, one every 345.6 s and each 90 s
    // long, 730,000 in all. Their seq starts above 100000000, far from the numbers given to the
    // events.
    server.sql(
        QStringLiteral(
            "INSERT INTO room_call_record (console_id, console, keyboard, seq, record_no, calling, "
            "called, started_at, ended_at) SELECT CAST(md5('pc-' || k) AS uuid), 'pc-' || k, k, "
            "100000000 + n, n, '80' || (n % 90), "
            "'8001', timestamptz '2025-01-01' + n * (interval '1 day' / %1), "
            "timestamptz '2025-01-01' + n * (interval '1 day' / %1) + interval '90 s' "
            "FROM generate_series(1, 8) k, generate_series(1, 365 * %1) n")
            .arg(perDay / 4),
        db);
    // Gives the planner statistics on the freshly loaded tables, so the timed queries do not run
    // on plans made from guesses.
    server.sql(QStringLiteral("ANALYZE"), db);
    const qint64 events = server.number(QStringLiteral("SELECT count(*) FROM room_event"), db);
    std::printf("a year of a room: %lld events, %lld call records, made in %.1f s\n",
                static_cast<long long>(events),
                static_cast<long long>(
                    server.number(QStringLiteral("SELECT count(*) FROM room_call_record"), db)),
                fill.elapsed() / 1000.0);
    // At the default size the day holds 8 x 1000 = 8000 rows, under the limit of 10000. Above 1250
    // events a day per console the limit cuts the result, and the time no longer covers the whole
    // day.
    const double day = timeQuery(
        server, db,
        QStringLiteral(
            "SELECT console, at, kind, port, number, name, detail FROM room_event "
            "WHERE at >= '2025-06-10' AND at < '2025-06-11' ORDER BY at DESC LIMIT 10000"));
    // June holds 30 x 250 x 8 = 60,000 calls at the default size. All of them have the same called
    // number, so the result is one group per console.
    const double month = timeQuery(
        server, db,
        QStringLiteral(
            "SELECT console, called, count(*), sum(extract(epoch FROM ended_at - started_at)) FROM "
            "room_call_record WHERE started_at >= '2025-06-01' AND started_at < '2025-07-01' "
            "GROUP BY console, called"));
    std::printf("one day of room events: %.1f ms; a month of room statistics: %.1f ms\n", day,
                month);
}

void drainAfterOutage(PgServer& server) {
    const int rows = envInt("BENCH_OUTAGE_ROWS", 144000);
    server.sql(QStringLiteral("CREATE DATABASE drain"));
    QTemporaryDir dir;
    // The backlog is written straight into the outbox file of the directory the sync is given
    // later, so no hour of real outage is needed.
    central::Outbox outbox(QDir(dir.path()).filePath(central::Outbox::kFileName),
                           QStringLiteral("fill"));
    outbox.open();
    QVector<central::OutboxItem> items;
    const QByteArray payload =
        R"({"at":"2025-06-10T08:00:00.000Z","kind":1,"port":3,"number":"8003","name":"","detail":"outage"})";
    for (int i = 0; i < rows; ++i) items.push_back({central::OutboxKind::Event, payload, false});
    outbox.append(items, {{QStringLiteral("joined"), QStringLiteral("1")}});
    central::SyncOptions so;
    so.dataDir = dir.path();
    central::CentralSync sync(settingsFor(server, QStringLiteral("drain"), 1), so);
    QElapsedTimer t;
    // The clock starts before the sync does, so connecting and preparing the empty database count
    // towards the drain. The loop below polls every 50 ms until syncNow returns 0, and gives up
    // after ten minutes; a printed time of about 600 s means that limit was reached.
    t.start();
    sync.start({});
    while (sync.syncNow() != 0 && t.elapsed() < 600000) runFor(50);
    std::printf("outbox drain after an outage: %d rows in %.1f s, %.0f rows/s\n", rows,
                t.elapsed() / 1000.0, rows / (t.elapsed() / 1000.0));
}

// CPU and wake-ups of the process over a while; wake-ups are voluntary context switches.
struct Cost {
    double cpuSeconds = 0;
    long wakeUps = 0;
};
// Covers every thread of the process, so a figure for the sync alone is the difference between two
// such measurements.
Cost costOver(int ms) {
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const double cpuBefore = cpuSeconds();
    runFor(ms);
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    return {cpuSeconds() - cpuBefore, after.ru_nvcsw - before.ru_nvcsw};
}

// The steps build on each other: the journal alone is the baseline, then the sync is added, then
// its server is taken away. What the sync costs is the later figures less the first.
void idleCpu(PgServer& server) {
    const int seconds = envInt("BENCH_IDLE_SECONDS", 20);
    auto line = [seconds](const char* what, const Cost& c) {
        // The percentage is of one core: 0.04 s of CPU over 20 s prints as 0.200 %.
        std::printf("idle %-28s %.3f %% CPU, %.1f wake-ups/s\n", what,
                    100 * c.cpuSeconds / seconds, double(c.wakeUps) / seconds);
    };
    QTemporaryDir dir;
    journal::JournalOptions o;
    o.dataDir = dir.path();
    journal::Journal j(o);
    j.start();
    runFor(1000);
    line("journal alone:", costOver(seconds * 1000));
    server.sql(QStringLiteral("CREATE DATABASE idle"));
    TcpProxy proxy;
    // Without socat the proxy is never started; the sync then connects to the server directly and
    // the unreachable case is left out.
    const bool proxied = TcpProxy::available() &&
                         proxy.start(TcpProxy::freePort(),
                                     QStringLiteral("UNIX-CONNECT:") + server.socketPath());
    central::CentralSettings s = central::parseCentralUrl(
        proxied ? QStringLiteral("postgresql://postgres@127.0.0.1:%1/idle").arg(proxy.port())
                : server.url(PgServer::kSuperuser, QStringLiteral("idle")));
    s.console = QStringLiteral("idle-1");
    central::SyncOptions so;
    so.dataDir = dir.path();
    central::CentralSync sync(s, so);
    QObject::connect(&j, &journal::Journal::written, &sync, [&sync] { sync.sourcesChanged(); });
    sync.start({});
    runFor(3000);
    line("with the server connected:", costOver(seconds * 1000));
    if (proxied) {
        proxy.stop();
        // The loss of the connection is to be noticed and dealt with before measuring, so that
        // only the steady state without a server is counted.
        runFor(12000);
        line("with the server unreachable:", costOver(seconds * 1000));
    }
}

// From a cut to "中心数据库未连接", for a black hole and for a server that stops cleanly; and how long
// the end of the program takes while the network is black-holed.
void cutToCondition(PgServer& server) {
    if (!TcpProxy::available()) {
        std::printf("cut: socat missing\n");
        return;
    }
    server.sql(QStringLiteral("CREATE DATABASE cut"));
    // Each pass has its own proxy, directory and sync, so the second starts from a fresh
    // connection and not from the black hole of the first.
    for (const bool blackHole : {true, false}) {
        TcpProxy proxy;
        proxy.start(TcpProxy::freePort(), QStringLiteral("UNIX-CONNECT:") + server.socketPath());
        QTemporaryDir dir;
        central::CentralSettings s = central::parseCentralUrl(
            QStringLiteral("postgresql://postgres@127.0.0.1:%1/cut").arg(proxy.port()));
        s.console = QStringLiteral("cut-1");
        central::SyncOptions so;
        so.dataDir = dir.path();
        auto sync = std::make_unique<central::CentralSync>(s, so);
        sync->start({});
        while (sync->status() != central::ServerStatus::Ok) runFor(20);
        // A random wait of 1000 to 3999 ms, so the cut does not fall at a fixed moment after
        // connecting.
        runFor(1000 + QRandomGenerator::global()->bounded(3000));
        QElapsedTimer cut;
        // Started before the cut, so the time server.stop() itself takes is included. The wait
        // below looks every 10 ms and ends at 60 s, so a figure of about 60000 ms means the
        // condition never came.
        cut.start();
        if (blackHole)
            proxy.blackHole();
        else
            server.stop();
        while (sync->status() == central::ServerStatus::Ok && cut.elapsed() < 60000) runFor(10);
        std::printf("cut (%s) to the condition: %lld ms\n",
                    blackHole ? "black hole" : "server stopped",
                    static_cast<long long>(cut.elapsed()));
        if (blackHole) {
            QElapsedTimer ending;
            ending.start();
            const bool stopped = sync->finish(1500);
            std::printf("end of the program under the black hole: %lld ms (threads %s)\n",
                        static_cast<long long>(ending.elapsed()),
                        stopped ? "stopped" : "left behind");
            // With threads left behind, the network is brought back before the object is
            // destroyed, so that they are not still held by a dead link.
            if (!stopped) {
                proxy.restore();
                sync.reset();
            }
        } else {
            // The benchmarks that follow use the same server, so it has to be running again.
            server.startAgain();
        }
        sync.reset();
    }
}

// Eight consoles through a busy hour while the network is black-holed, the server is stopped and
// started, and a console is stopped abruptly and started again; then every row of every console's
// journal and missed-call list is looked for on the server, exactly once.
void faultSoak(PgServer& server) {
    const int seconds = envInt("BENCH_SOAK_SECONDS", 60);
    if (!TcpProxy::available()) {
        std::printf("soak: socat missing\n");
        return;
    }
    constexpr int kConsoles = 8;
    server.sql(QStringLiteral("CREATE DATABASE soak"));
    TcpProxy proxy;
    proxy.start(TcpProxy::freePort(), QStringLiteral("UNIX-CONNECT:") + server.socketPath());
    // The two counters are what the server's rows are checked against. The members are destroyed
    // in reverse order, so the sync goes before its journal and the directory last.
    struct Console {
        std::unique_ptr<QTemporaryDir> dir;
        std::unique_ptr<journal::Journal> journal;
        std::unique_ptr<central::CentralSync> sync;
        int events = 0;
        int missed = 0;
    };
    std::vector<Console> consoles(kConsoles);
    // Serves the first start and the restart alike. A restarted sync gets the same directory and
    // console name, and so carries on from what its predecessor left on disk.
    auto startSync = [&](Console& c, int k) {
        central::CentralSettings s = central::parseCentralUrl(
            QStringLiteral("postgresql://postgres@127.0.0.1:%1/soak").arg(proxy.port()));
        s.console = QStringLiteral("soak-%1").arg(k);
        s.keyboard = k;
        central::SyncOptions so;
        so.dataDir = c.dir->path();
        c.sync = std::make_unique<central::CentralSync>(s, so);
        central::CentralSync* sync = c.sync.get();
        QObject::connect(c.journal.get(), &journal::Journal::written, sync,
                         [sync] { sync->sourcesChanged(); });
        c.sync->start({});
    };
    for (int k = 0; k < kConsoles; ++k) {
        Console& c = consoles[k];
        c.dir = std::make_unique<QTemporaryDir>();
        journal::JournalOptions o;
        o.dataDir = c.dir->path();
        c.journal = std::make_unique<journal::Journal>(o);
        c.journal->start();
        startSync(c, k + 1);
    }
    QTimer busy;
    QObject::connect(&busy, &QTimer::timeout, [&] {
        for (int k = 0; k < kConsoles; ++k) {
            Console& c = consoles[k];
            // Console index and running number make every detail text unique, which is what lets
            // the final count tell a duplicate from a second event.
            c.journal->record({QDateTime::currentDateTime(), journal::EventKind::CallShown, 3,
                               QStringLiteral("8003"), {},
                               QStringLiteral("soak %1 %2").arg(k).arg(++c.events)});
            // Every seventh event brings a missed call. While a console has no sync the call is
            // neither handed over nor counted, so it cannot show up as lost.
            if (c.events % 7 == 0 && c.sync) {
                missed_calls::MissedCall call;
                call.port = 100 + (++c.missed % 300);
                call.text = QStringLiteral("soak %1 missed %2").arg(k).arg(c.missed);
                call.missedAt = QDateTime::currentDateTime().addMSecs(c.missed);
                c.sync->addMissedCall(call);
            }
        }
    });
    busy.start(200);  // 5 events a second a console
    // At 60 s a step is 10 s. Normal running, black hole and recovery take one step each, server
    // stop and restart half a step each, and the time after the console's restart one more.
    const int step = seconds * 1000 / 6;
    runFor(step);
    proxy.blackHole();
    runFor(step);
    proxy.restore();
    runFor(step);
    server.stop();
    runFor(step / 2);
    server.startAgain();
    runFor(step / 2);
    // A console stopped abruptly, as at a power cut between two rows, and started again.
    consoles[3].sync->finish(0);
    // release() drops the pointer without running the destructor, so no orderly clean-up happens
    // before the restart. The old object stays in memory, and the null pointer makes the busy
    // handler skip this console's missed calls.
    consoles[3].sync.release();
    runFor(500);
    // Index 3 was first started as number 4, so this is the same console coming back.
    startSync(consoles[3], 4);
    runFor(step);
    busy.stop();
    // Flushed once no more events are being made, so that the syncs are asked to drain journals
    // that are complete.
    for (Console& c : consoles) c.journal->flush();
    // One clock for all consoles: the 120 s are shared, not given to each.
    QElapsedTimer drain;
    drain.start();
    for (Console& c : consoles)
        while (c.sync->syncNow() != 0 && drain.elapsed() < 120000) runFor(50);
    long expectedEvents = 0;
    long expectedMissed = 0;
    for (const Console& c : consoles) {
        expectedEvents += c.events;
        expectedMissed += c.missed;
    }
    const QString db = QStringLiteral("soak");
    // The filter leaves out events of any other origin, which the counters above know nothing
    // about.
    const qint64 events = server.number(
        QStringLiteral("SELECT count(*) FROM room_event WHERE detail LIKE 'soak %'"), db);
    const qint64 distinctEvents = server.number(
        QStringLiteral("SELECT count(DISTINCT detail) FROM room_event WHERE detail LIKE 'soak %'"),
        db);
    const qint64 missed = server.number(QStringLiteral("SELECT count(*) FROM room_missed_call"), db);
    const qint64 distinctMissed =
        server.number(QStringLiteral("SELECT count(DISTINCT text) FROM room_missed_call"), db);
    // Lost is what was written less the distinct texts found; duplicated is all rows less the
    // distinct ones. With 2000 written, 2001 rows and 1999 distinct, 1 is lost and 2 are
    // duplicated, so neither hides the other.
    std::printf("fault soak, %d consoles, %d s (black hole, server stop, a console restarted): "
                "events %ld written, %lld lost, %lld duplicated; missed calls %ld, %lld lost, "
                "%lld duplicated\n",
                kConsoles, seconds, expectedEvents,
                static_cast<long long>(expectedEvents - distinctEvents),
                static_cast<long long>(events - distinctEvents), expectedMissed,
                static_cast<long long>(expectedMissed - distinctMissed),
                static_cast<long long>(missed - distinctMissed));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    PgServer server;
    if (!server.start()) {
        std::fprintf(stderr, "no server: %s\n", qPrintable(server.error()));
        return 1;
    }
    // One argument picks a single benchmark; an unknown name runs none and still returns 0. Each
    // creates its own database, so they can run alone or in sequence on the one server.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (only.isEmpty() || only == QStringLiteral("lag")) syncLag(server);
    if (only.isEmpty() || only == QStringLiteral("year")) yearOfARoom(server);
    if (only.isEmpty() || only == QStringLiteral("drain")) drainAfterOutage(server);
    if (only.isEmpty() || only == QStringLiteral("idle")) idleCpu(server);
    if (only.isEmpty() || only == QStringLiteral("cut")) cutToCondition(server);
    if (only.isEmpty() || only == QStringLiteral("soak")) faultSoak(server);
    return 0;
}
