// The room's shared store against a local PostgreSQL 15 started here: sync lag at the rate of 8
// busy consoles, a day of room events and a month of room statistics over a year of a busy room,
// the outbox's drain rate after an hour's outage, and the sync's idle CPU.
// Sizes from the environment: BENCH_LAG_SECONDS (20), BENCH_EVENTS_PER_DAY (1000 a console),
// BENCH_OUTAGE_ROWS (144000: an hour of 8 consoles at 40 events a second), BENCH_IDLE_SECONDS (20).
#include <sys/resource.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <vector>

#include "central/central_sync.h"
#include "journal/journal.h"
#include "support/pg_server.h"

namespace {

using testing_support::PgServer;

int envInt(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariable(name).toInt(&ok);
    return ok && v > 0 ? v : fallback;
}

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double cpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

central::CentralSettings settingsFor(const PgServer& server, const QString& db, int keyboard) {
    central::CentralSettings s = central::parseCentralUrl(server.url(PgServer::kSuperuser, db));
    s.console = QStringLiteral("bench-%1").arg(keyboard);
    s.keyboard = keyboard;
    return s;
}

// Milliseconds one statement takes, best of three.
double timeQuery(const PgServer& server, const QString& db, const QString& sql) {
    QSqlDatabase conn = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("q"));
    conn.setHostName(server.socketDir());
    conn.setPort(PgServer::kPort);
    conn.setDatabaseName(db);
    conn.setUserName(PgServer::kSuperuser);
    double best = 1e9;
    if (conn.open()) {
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            QSqlQuery q(conn);
            q.setForwardOnly(true);
            q.exec(sql);
            int rows = 0;
            while (q.next()) ++rows;
            best = std::min(best, t.nsecsElapsed() / 1e6);
        }
    }
    conn.close();
    conn = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("q"));
    return best;
}

void syncLag(PgServer& server) {
    const int seconds = envInt("BENCH_LAG_SECONDS", 20);
    constexpr int kConsoles = 8;
    constexpr int kEventsPerSecond = 5;  // a console answering a call every few seconds
    server.sql(QStringLiteral("CREATE DATABASE lag"));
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
        syncs.back()->start({});
    }
    runFor(1000);
    QTimer tick;
    int sent = 0;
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
        QTemporaryDir dir;
        central::SyncOptions so;
        so.dataDir = dir.path();
        central::CentralSync sync(settingsFor(server, db, 1), so);
        sync.start({});
        runFor(1500);  // applies the schema
    }
    QElapsedTimer fill;
    fill.start();
    server.sql(
        QStringLiteral(
            "INSERT INTO room_event (console, keyboard, seq, at, kind, port, number, detail) "
            "SELECT 'pc-' || k, k, n, timestamptz '2025-01-01' + n * (interval '1 day' / %1), "
            "1 + n % 20, n % 512, '80' || (n % 90), 'bench' FROM generate_series(1, 8) k, "
            "generate_series(1, 365 * %1) n")
            .arg(perDay),
        db);
    server.sql(
        QStringLiteral(
            "INSERT INTO room_call_record (console, keyboard, seq, record_no, calling, called, "
            "started_at, ended_at) SELECT 'pc-' || k, k, 100000000 + n, n, '80' || (n % 90), "
            "'8001', timestamptz '2025-01-01' + n * (interval '1 day' / %1), "
            "timestamptz '2025-01-01' + n * (interval '1 day' / %1) + interval '90 s' "
            "FROM generate_series(1, 8) k, generate_series(1, 365 * %1) n")
            .arg(perDay / 4),
        db);
    server.sql(QStringLiteral("ANALYZE"), db);
    const qint64 events = server.number(QStringLiteral("SELECT count(*) FROM room_event"), db);
    std::printf("a year of a room: %lld events, %lld call records, made in %.1f s\n",
                static_cast<long long>(events),
                static_cast<long long>(
                    server.number(QStringLiteral("SELECT count(*) FROM room_call_record"), db)),
                fill.elapsed() / 1000.0);
    const double day = timeQuery(
        server, db,
        QStringLiteral(
            "SELECT console, at, kind, port, number, name, detail FROM room_event "
            "WHERE at >= '2025-06-10' AND at < '2025-06-11' ORDER BY at DESC LIMIT 10000"));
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
    t.start();
    sync.start({});
    while (sync.syncNow() != 0 && t.elapsed() < 600000) runFor(50);
    std::printf("outbox drain after an outage: %d rows in %.1f s, %.0f rows/s\n", rows,
                t.elapsed() / 1000.0, rows / (t.elapsed() / 1000.0));
}

void idleCpu(PgServer& server) {
    const int seconds = envInt("BENCH_IDLE_SECONDS", 20);
    QTemporaryDir without;
    double before = cpuSeconds();
    runFor(seconds * 1000);
    const double bare = cpuSeconds() - before;
    server.sql(QStringLiteral("CREATE DATABASE idle"));
    QTemporaryDir dir;
    journal::JournalOptions o;
    o.dataDir = dir.path();
    journal::Journal j(o);
    j.start();
    central::SyncOptions so;
    so.dataDir = dir.path();
    central::CentralSync sync(settingsFor(server, QStringLiteral("idle"), 1), so);
    sync.start({});
    runFor(2000);
    before = cpuSeconds();
    runFor(seconds * 1000);
    const double with = cpuSeconds() - before;
    std::printf("idle CPU over %d s: %.3f %% without the sync, %.3f %% with it (%.1f ms/s added)\n",
                seconds, 100 * bare / seconds, 100 * with / seconds,
                1000 * (with - bare) / seconds);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    PgServer server;
    if (!server.start()) {
        std::fprintf(stderr, "no server: %s\n", qPrintable(server.error()));
        return 1;
    }
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (only.isEmpty() || only == QStringLiteral("lag")) syncLag(server);
    if (only.isEmpty() || only == QStringLiteral("year")) yearOfARoom(server);
    if (only.isEmpty() || only == QStringLiteral("drain")) drainAfterOutage(server);
    if (only.isEmpty() || only == QStringLiteral("idle")) idleCpu(server);
    return 0;
}
