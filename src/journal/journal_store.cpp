/*
 * Keeps journal events in one SQLite file over a named Qt connection, which the methods look up by
 * connectionName_ instead of holding it. open() runs openOnce(), which connects and then calls
 * migrate(); on Corrupt it renames the file aside and tries once more. append(), query() and
 * prune() check isOpen() first and do no work on a closed store. SQL failures are sorted by
 * statusOf(), except in prune(), which returns -1. matchesFilter() applies in memory the
 * conditions that query() builds as SQL, so the two must change together.
 */
#include "journal_store.h"

#include "store/durable_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sys/stat.h>

namespace journal {

namespace {

// SQLite's primary result codes, as the driver reports them in nativeErrorCode().
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteFull = 13;
constexpr int kSqliteCantOpen = 14;
constexpr int kSqliteNotADb = 26;

const char* const kCreateEvents =
    "CREATE TABLE IF NOT EXISTS events ("
    " id INTEGER PRIMARY KEY,"
    " time INTEGER NOT NULL,"  // milliseconds since the epoch, UTC
    " kind INTEGER NOT NULL,"
    " port INTEGER,"  // NULL when the event concerns no port
    " number TEXT NOT NULL DEFAULT '',"
    " name TEXT NOT NULL DEFAULT '',"
    " detail TEXT NOT NULL DEFAULT '')";
const char* const kCreateTimeIndex = "CREATE INDEX IF NOT EXISTS events_time ON events(time)";
const char* const kCreatePortIndex = "CREATE INDEX IF NOT EXISTS events_port ON events(port, time)";

// A null QString would bind as SQL NULL; the text columns hold empty text instead.
QString textValue(const QString& text) { return text.isNull() ? QStringLiteral("") : text; }

}  // namespace

// Each set field can only reject an event. The range is half-open: with from at 1000 and to at
// 2000, an event at 1000 passes and one at 2000 does not. Text is compared case-sensitively, as =
// and instr() do in query().
bool matchesFilter(const JournalFilter& filter, const JournalEvent& e) {
    const qint64 t = e.time.toMSecsSinceEpoch();
    if (filter.from.isValid() && t < filter.from.toMSecsSinceEpoch()) return false;
    if (filter.to.isValid() && t >= filter.to.toMSecsSinceEpoch()) return false;
    if (filter.kind && e.kind != *filter.kind) return false;
    if (filter.port && e.port != *filter.port) return false;
    if (!filter.text.isEmpty() && e.number != filter.text && !e.name.contains(filter.text) &&
        !e.detail.contains(filter.text))
        return false;
    return true;
}

JournalStore::JournalStore(QString path, QString connectionName)
    : path_(std::move(path)), connectionName_(std::move(connectionName)) {}

JournalStore::~JournalStore() { close(); }

bool JournalStore::isOpen() const {
    return QSqlDatabase::contains(connectionName_) &&
           QSqlDatabase::database(connectionName_, false).isOpen();
}

void JournalStore::close() {
    if (!QSqlDatabase::contains(connectionName_)) return;
    {
        // This handle must go out of scope before removeDatabase(), because Qt counts a connection
        // with live handles as still in use.
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

StoreStatus JournalStore::statusOf(const QSqlError& error) const {
    bool ok = false;
    // The low byte of an extended SQLite code is its primary code: 517 & 0xFF is 5, which maps to
    // Locked. Text that is not a number gives Failed. No path here returns Ok.
    const int code = error.nativeErrorCode().toInt(&ok) & 0xFF;
    if (!ok) return StoreStatus::Failed;
    switch (code) {
        case kSqliteBusy:
        case kSqliteLocked:
            return StoreStatus::Locked;
        case kSqliteCorrupt:
        case kSqliteNotADb:
            return StoreStatus::Corrupt;
        case kSqliteFull:
            return StoreStatus::Full;
        case kSqliteCantOpen:
        case kSqliteReadOnly:
            return StoreStatus::CannotOpen;
        default:
            return StoreStatus::Failed;
    }
}

StoreStatus JournalStore::open() {
    const StoreStatus status = openOnce();
    if (status == StoreStatus::Corrupt) return moveAsideAndRestart();
    return status;
}

StoreStatus JournalStore::openOnce() {
    close();
    QDir().mkpath(QFileInfo(path_).absolutePath());
    store::prepareDatabaseFile(path_);
    StoreStatus status = StoreStatus::Ok;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
        db.setDatabaseName(path_);
        // A lock held by another process is waited for briefly, on the worker, then reported.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=200"));
        if (!db.open()) {
            status = statusOf(db.lastError());
            // An open error with no class of its own becomes CannotOpen. Locked, Corrupt and Full
            // pass through, and open() depends on seeing Corrupt.
            if (status == StoreStatus::Ok || status == StoreStatus::Failed)
                status = StoreStatus::CannotOpen;
        }
    }
    if (status == StoreStatus::Ok) status = migrate();
    // The connection handle above is gone, so closing really removes the connection.
    if (status != StoreStatus::Ok) close();
    struct stat opened {};
    if (status == StoreStatus::Ok && ::stat(QFile::encodeName(path_).constData(), &opened) == 0) {
        device_ = opened.st_dev;
        inode_ = opened.st_ino;
    }
    return status;
}

bool JournalStore::stillAtPath() const {
    struct stat now {};
    return ::stat(QFile::encodeName(path_).constData(), &now) == 0 && now.st_dev == device_ &&
           now.st_ino == inode_;
}

StoreStatus JournalStore::migrate() {
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    QSqlQuery q(db);
    // Reading the version is the first touch of the file: a damaged file shows here.
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next()) return statusOf(q.lastError());
    const int version = q.value(0).toInt();
    // Ends the read so that no active statement is in the way of the journal mode change, which
    // must also come before the transaction below.
    q.finish();
    // Failed and not Corrupt, so open() leaves a file of version 2 in place while kSchemaVersion
    // is 1.
    if (version > kSchemaVersion) return StoreStatus::Failed;  // written by a newer console
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL"))) return statusOf(q.lastError());
    q.finish();
    // NORMAL keeps every committed batch across a crash of the program; only a power loss may
    // take back the last one.
    if (!q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"))) return statusOf(q.lastError());
    // The synchronous setting belongs to the connection, not the file, so it is made before this
    // early return.
    if (version == kSchemaVersion) return StoreStatus::Ok;
    // user_version changes in the same transaction as the tables: a failure undoes both, and the
    // next open finds version 0 and starts again.
    if (!db.transaction()) return statusOf(db.lastError());
    // Version 0 is a new file. Later versions add their steps below, each from the one before.
    const bool created = q.exec(QLatin1String(kCreateEvents)) &&
                         q.exec(QLatin1String(kCreateTimeIndex)) &&
                         q.exec(QLatin1String(kCreatePortIndex)) &&
                         q.exec(QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion));
    if (!created) {
        const StoreStatus status = statusOf(q.lastError());
        db.rollback();
        return status == StoreStatus::Ok ? StoreStatus::Failed : status;
    }
    return db.commit() ? StoreStatus::Ok : statusOf(db.lastError());
}

StoreStatus JournalStore::moveAsideAndRestart() {
    // Closed first so that this connection no longer uses the file being renamed. If the rename
    // fails, the store stays closed and the caller gets Corrupt.
    close();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString aside = path_ + QStringLiteral(".damaged-") + stamp;
    // Two moves within one second need different names: if the plain name and the one ending in -2
    // both exist, n reaches 3 and the name ends in -3.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path_ + QStringLiteral(".damaged-") + stamp + QStringLiteral("-%1").arg(n);
    if (!QFile::rename(path_, aside)) return StoreStatus::Corrupt;
    // The write-ahead log and shared memory belong to the damaged file; they go along with it.
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (QFileInfo::exists(path_ + suffix)) QFile::rename(path_ + suffix, aside + suffix);
    movedAside_ = aside;
    // Calls openOnce() and not open(), so a new file that also reads as Corrupt is reported
    // instead of being moved aside again and again.
    return openOnce();
}

StoreStatus JournalStore::append(const QVector<JournalEvent>& events) {
    if (!isOpen()) return StoreStatus::CannotOpen;
    if (events.isEmpty()) return StoreStatus::Ok;
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (!db.transaction()) return statusOf(db.lastError());
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "INSERT INTO events(time, kind, port, number, name, detail) VALUES (?, ?, ?, ?, ?, ?)"));
    for (const JournalEvent& e : events) {
        q.bindValue(0, e.time.toMSecsSinceEpoch());
        // The enum's number is what the file holds, so renumbering EventKind would change the
        // meaning of rows already written.
        q.bindValue(1, static_cast<int>(e.kind));
        // A missing port is stored as NULL, which query() turns back into kNoPort.
        q.bindValue(2, e.port == kNoPort ? QVariant(QMetaType(QMetaType::Int)) : QVariant(e.port));
        q.bindValue(3, textValue(e.number));
        q.bindValue(4, textValue(e.name));
        q.bindValue(5, textValue(e.detail));
        if (!q.exec()) {
            const StoreStatus status = statusOf(q.lastError());
            q.finish();
            db.rollback();
            return status == StoreStatus::Ok ? StoreStatus::Failed : status;
        }
    }
    q.finish();
    if (!db.commit()) {
        const StoreStatus status = statusOf(db.lastError());
        // A commit that fails, for example on a lock, can leave the transaction open; without this
        // the next append() could not begin its own.
        db.rollback();
        return status == StoreStatus::Ok ? StoreStatus::Failed : status;
    }
    return StoreStatus::Ok;
}

QVector<JournalEvent> JournalStore::query(const JournalFilter& filter, StoreStatus* status) {
    QVector<JournalEvent> rows;
    if (status) *status = StoreStatus::Ok;
    if (!isOpen()) {
        if (status) *status = StoreStatus::CannotOpen;
        return rows;
    }
    // Conditions and values are added in step, because values bind by position. Port 12 with text
    // 8001 gives the port condition, then the text condition, with values 12, 8001, 8001, 8001 and
    // last the limit.
    QStringList where;
    QVariantList values;
    if (filter.from.isValid()) {
        where << QStringLiteral("time >= ?");
        values << filter.from.toMSecsSinceEpoch();
    }
    if (filter.to.isValid()) {
        where << QStringLiteral("time < ?");
        values << filter.to.toMSecsSinceEpoch();
    }
    if (filter.kind) {
        where << QStringLiteral("kind = ?");
        values << static_cast<int>(*filter.kind);
    }
    if (filter.port) {
        where << QStringLiteral("port = ?");
        values << *filter.port;
    }
    if (!filter.text.isEmpty()) {
        where << QStringLiteral("(number = ? OR instr(name, ?) > 0 OR instr(detail, ?) > 0)");
        values << filter.text << filter.text << filter.text;
    }
    QString sql = QStringLiteral("SELECT time, kind, port, number, name, detail FROM events");
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // Events of the same millisecond are ordered by id, so their order does not vary between
    // queries.
    sql += QStringLiteral(" ORDER BY time DESC, id DESC LIMIT ?");
    values << filter.limit;

    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    q.setForwardOnly(true);
    q.prepare(sql);
    for (int i = 0; i < values.size(); ++i) q.bindValue(i, values[i]);
    if (!q.exec()) {
        if (status) *status = statusOf(q.lastError());
        return rows;
    }
    while (q.next()) {
        JournalEvent e;
        // The stored milliseconds come back as local time, whatever time zone the event carried
        // when it was written.
        e.time = QDateTime::fromMSecsSinceEpoch(q.value(0).toLongLong());
        e.kind = static_cast<EventKind>(q.value(1).toInt());
        e.port = q.value(2).isNull() ? kNoPort : q.value(2).toInt();
        e.number = q.value(3).toString();
        e.name = q.value(4).toString();
        e.detail = q.value(5).toString();
        rows.push_back(std::move(e));
    }
    return rows;
}

int JournalStore::prune(const QDateTime& before, int maxRows) {
    if (!isOpen()) return -1;
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    // The subquery carries the LIMIT because SQLite accepts one on DELETE itself only when built
    // with that option. With 2500 old events and maxRows 1000, successive calls return 1000, 1000,
    // 500 and 0.
    q.prepare(
        QStringLiteral("DELETE FROM events WHERE id IN (SELECT id FROM events WHERE time < ? ORDER "
                       "BY time LIMIT ?)"));
    q.bindValue(0, before.toMSecsSinceEpoch());
    q.bindValue(1, maxRows);
    if (!q.exec()) return -1;
    return q.numRowsAffected();
}

}  // namespace journal
