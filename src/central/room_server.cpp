/*
 * Keeps one console's PostgreSQL connection to the room's server: it brings the schema up to date,
 * claims the console's identity, stores outbox rows and reads the returns of missed calls.
 * connect() comes first, since sending, claiming and reading need the open connection it leaves
 * behind. run() puts a query under the guard's time limit, and statusOf() turns its error into a
 * status and lastError_; it has to be asked before the next statement, because the guard remembers
 * only the last one armed. Advisory locks belong to the connection, so closing it gives up the
 * identity too. The same schema files also feed a script for psql.
 */
#include "room_server.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <map>

namespace central {

namespace {

const QString kDriver = QStringLiteral("QPSQL");
// One number for every console of every room: only schema changes take this lock.
constexpr qint64 kSchemaLockKey = 7'342'001;
// The first key of the two-key advisory locks that stand for consoles' identities.
constexpr int kIdentityLockSpace = 7'342'002;
// The most marks one call of returnsAfter() gives back; they come lowest id first, so a full
// answer can be continued from its last id.
constexpr int kReturnsPerLook = 1000;
// A time no row is received at (the end of the year 9999).
constexpr qint64 kNeverMs = 253402300799000;
// Closing a connection (a goodbye to the server) is not waited for longer than this.
constexpr std::chrono::milliseconds kCloseLimit{1000};
// Applying the schema may wait for another console applying it.
constexpr std::chrono::milliseconds kSchemaLimit{30000};

// One kind of outbox row as its table stores it: the columns the JSON carries (after seq) and
// which of them make two rows the same row.
struct KindTable {
    QString table;
    QString columns;  // "name type, ..." as json_to_recordset reads them
    // Also the list of columns that insertFor() fills, so a column left out here would be neither
    // compared nor stored.
    QStringList compared;
};

// The column names must be the keys of the payload's JSON, because json_to_recordset matches by
// name and reads a missing key as null. A new column has to be added to both the typed list and
// the compared one.
KindTable tableFor(OutboxKind kind) {
    switch (kind) {
        case OutboxKind::Event:
            return {QStringLiteral("room_event"),
                    QStringLiteral("at timestamptz, kind integer, port integer, number text, "
                                   "name text, detail text"),
                    {QStringLiteral("at"), QStringLiteral("kind"), QStringLiteral("port"),
                     QStringLiteral("number"), QStringLiteral("name"), QStringLiteral("detail")}};
        case OutboxKind::CallRecord:
            return {QStringLiteral("room_call_record"),
                    QStringLiteral("record_no bigint, calling text, called text, started_at "
                                   "timestamptz, ended_at timestamptz"),
                    {QStringLiteral("record_no"), QStringLiteral("calling"),
                     QStringLiteral("called"), QStringLiteral("started_at"),
                     QStringLiteral("ended_at")}};
        case OutboxKind::MissedCall:
            return {QStringLiteral("room_missed_call"),
                    QStringLiteral("port integer, text text, missed_at timestamptz"),
                    {QStringLiteral("port"), QStringLiteral("text"), QStringLiteral("missed_at")}};
        case OutboxKind::MissedReturn:
            return {QStringLiteral("room_missed_return"),
                    QStringLiteral("port integer, missed_at timestamptz, returned_at timestamptz"),
                    {QStringLiteral("port"), QStringLiteral("missed_at"),
                     QStringLiteral("returned_at")}};
    }
    return {};
}

// The insert for a kind: the batch arrives as one JSON array, so a batch is one statement. It
// answers with the rows it neither stored nor found stored as they are: rows another console
// sent under the same identity and sequence. (The final select sees the table as it was before
// the insert.)
QString insertFor(OutboxKind kind) {
    // The three lists are built in one order, so that inserted, selected and compared columns line
    // up. For a missed call they are "port, text, missed_at", the same with "r." and the same with
    // "s.".
    const KindTable t = tableFor(kind);
    QStringList names;
    QStringList fromR;
    for (const QString& column : t.compared) {
        names << column;
        fromR << QStringLiteral("r.") + column;
    }
    QStringList stored;
    for (const QString& column : t.compared) stored << QStringLiteral("s.") + column;
    // The five values are the JSON array, the identity, the console's name, its keyboard and the
    // identity again. ON CONFLICT DO NOTHING lets a batch be sent twice: sequence 7 sent again
    // unchanged is skipped and not reported, while a stored 7 with another number is reported. IS
    // NOT DISTINCT FROM counts two nulls as equal, which a plain = would not.
    return QStringLiteral(
               "WITH r AS (SELECT * FROM json_to_recordset(CAST(? AS json)) AS r(seq bigint, %2, "
               "backfilled boolean)), "
               "ins AS (INSERT INTO %1 (console_id, console, keyboard, seq, %3, backfilled) "
               "SELECT CAST(? AS uuid), CAST(? AS text), CAST(? AS smallint), r.seq, %4, "
               "r.backfilled FROM r ON CONFLICT DO NOTHING RETURNING seq) "
               "SELECT r.seq FROM r WHERE r.seq NOT IN (SELECT seq FROM ins) AND NOT EXISTS "
               "(SELECT 1 FROM %1 s WHERE s.console_id = CAST(? AS uuid) AND s.seq = r.seq AND "
               "(%5) IS NOT DISTINCT FROM (%6))")
        .arg(t.table, t.columns, names.join(QStringLiteral(", ")),
             fromR.join(QStringLiteral(", ")), stored.join(QStringLiteral(", ")),
             fromR.join(QStringLiteral(", ")));
}

// The statements of one schema file, split at the semicolons that end lines.
QStringList statementsOf(const QString& sql) {
    // A semicolon inside a line does not split, but one at the end of a line always does, even
    // within a function body or a quoted text, so schema files must not have one there.
    QStringList statements;
    for (const QString& piece : sql.split(QStringLiteral(";\n"))) {
        QString statement;
        // Drops lines that are wholly comment; a comment after code on the same line stays in the
        // statement.
        for (const QString& line : piece.split(u'\n'))
            if (!line.trimmed().startsWith(QStringLiteral("--"))) statement += line + u'\n';
        statement = statement.trimmed();
        // The last statement of a file may end without a newline and then still has its semicolon.
        if (statement.endsWith(u';')) statement.chop(1);
        if (!statement.isEmpty()) statements << statement;
    }
    return statements;
}

// Schema files are named after the version they bring the schema to: 001_room.sql, ...
QMap<int, QString> schemaFiles() {
    // "001_room.sql" gives "001" and so version 1. A name that does not start with a number lands
    // under 0, which no caller asks for.
    QMap<int, QString> files;
    for (const QString& name :
         QDir(QStringLiteral(":/central")).entryList({QStringLiteral("*.sql")}))
        files.insert(name.section(u'_', 0, 0).toInt(), QStringLiteral(":/central/") + name);
    return files;
}

QStringList statementsOfVersion(int version) {
    // An unknown version gives an empty path, the open fails, and the empty list tells
    // applySchema() that the file is missing.
    QFile file(schemaFiles().value(version));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList statements = statementsOf(QString::fromUtf8(file.readAll()));
    // Version 1 needs the version table before its own row can be written. It must stay the first
    // statement, since roomSchemaScript() takes the first one off again.
    if (version == 1)
        statements.prepend(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS room_schema_version (version integer PRIMARY KEY, "
            "applied_at timestamptz NOT NULL DEFAULT now())"));
    return statements;
}

// The version table must stay first: inspect() finds it with first(). The joined text below is
// built from this list, so it has to be defined after it.
const QStringList kConsoleTableNames = {
    QStringLiteral("room_schema_version"), QStringLiteral("room_event"),
    QStringLiteral("room_call_record"), QStringLiteral("room_missed_call"),
    QStringLiteral("room_missed_return")};
const QString kConsoleTables = kConsoleTableNames.join(QStringLiteral(", "));

// The two-key advisory lock that stands for an identity: its first 28 bits.
int identityLockKey(const QString& identity) {
    // Seven hex digits always fit a signed 32-bit key, which eight might not. "0a1b2c3d-..." gives
    // 0a1b2c3, which is 10597059. Identities that share these digits share a lock.
    QString hex = identity;
    hex.remove(u'-');
    return hex.left(7).toInt(nullptr, 16);
}

// SQLSTATE class 22 is bad data and class 23 a broken constraint: the server is well but will not
// take these rows.
bool isDataError(const QString& state) {
    return state.startsWith(QStringLiteral("22")) || state.startsWith(QStringLiteral("23"));
}

}  // namespace

// Nothing is opened yet. The guard is used by reference and has to outlive this object.
RoomServer::RoomServer(CentralSettings settings, QString connectionName, QString applicationName,
                       StatementGuard& guard)
    : settings_(std::move(settings)),
      connectionName_(std::move(connectionName)),
      applicationName_(std::move(applicationName)),
      guard_(guard) {}

// close() has let go of its own handle by the time the connection is removed; Qt wants none in use
// at that point.
RoomServer::~RoomServer() {
    close();
    if (QSqlDatabase::contains(connectionName_)) QSqlDatabase::removeDatabase(connectionName_);
}

// May be called at any time, also when nothing is open. The result of arming is not asked for: the
// connection is closed even when the console is ending.
void RoomServer::close() {
    if (!QSqlDatabase::contains(connectionName_)) return;
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    // Closing says goodbye to the server, which a full send buffer would hold up.
    const GuardedStatement guarded(guard_, db, kCloseLimit);
    db.close();
}

// The subscription belongs to this connection, so it has to be made again after a reconnect. False
// also when nothing is open.
bool RoomServer::listen(const QString& channel) {
    QSqlDriver* driver = this->driver();
    if (!driver) return false;
    const GuardedStatement guarded(guard_, QSqlDatabase::database(connectionName_, false),
                                   kStatementLimit);
    return guarded.allowed() && driver->subscribeToNotification(channel);
}

// Tells the client's view only: a connection the server dropped still counts as open until it is
// closed here.
bool RoomServer::isOpen() const {
    return QSqlDatabase::contains(connectionName_) &&
           QSqlDatabase::database(connectionName_, false).isOpen();
}

// The driver belongs to the registered connection and must not be kept past its removal.
QSqlDriver* RoomServer::driver() const {
    if (!isOpen()) return nullptr;
    return QSqlDatabase::database(connectionName_, false).driver();
}

// When the console is ending nothing is sent and the query holds no error of its own, which is why
// statusOf() asks the guard before it looks at the error.
bool RoomServer::run(QSqlQuery& q, const QString& sql, std::chrono::milliseconds limit) {
    const GuardedStatement guarded(guard_, QSqlDatabase::database(connectionName_, false), limit);
    return guarded.allowed() && q.exec(sql);
}

bool RoomServer::run(QSqlQuery& q, const QString& sql, const QVariantList& values,
                     std::chrono::milliseconds limit) {
    // Preparing is a round trip to the server too.
    const GuardedStatement guarded(guard_, QSqlDatabase::database(connectionName_, false), limit);
    // The values go to the question marks in order; preparing and running share the one limit.
    if (!guarded.allowed() || !q.prepare(sql)) return false;
    for (const QVariant& v : values) q.addBindValue(v);
    return q.exec();
}

ServerStatus RoomServer::statusOf(const QSqlError& error) {
    // A cut socket fails like any lost connection, so the guard is asked first; otherwise the
    // error text would hide that the limit had passed.
    if (guard_.timedOut()) {
        lastError_ = QStringLiteral("no answer from the server within %1 s")
                         .arg(kStatementLimit.count() / 1000);
        return ServerStatus::Unreachable;
    }
    if (guard_.cutting()) {
        lastError_ = QStringLiteral("the console is ending");
        return ServerStatus::Unreachable;
    }
    lastError_ = error.text();
    const QString state = error.nativeErrorCode();
    // 42501 is PostgreSQL's code for insufficient privilege.
    if (state == QStringLiteral("42501")) return ServerStatus::NoRights;
    if (isDataError(state)) return ServerStatus::DataRefused;
    // Class 08: connection exceptions; 57P0x: the server shutting down or starting up. A query
    // on a connection the server dropped fails without any state.
    if (error.type() == QSqlError::ConnectionError || state.isEmpty() ||
        state.startsWith(QStringLiteral("08")) || state.startsWith(QStringLiteral("57P")))
        return ServerStatus::Unreachable;
    // The server answered and refused the statement for another reason, such as 42P01 for a table
    // that does not exist.
    return ServerStatus::Failed;
}

// The words are tried first and the code only when none of them match. A message ending in
// "Connection refused" matches nothing here and so counts as unreachable.
ServerStatus connectFailure(const QString& message, const QString& nativeCode) {
    struct Pattern {
        const char* text;
        ServerStatus status;
    };
    // The client library's words (English on the sync's threads) and the server's, in English
    // or as a server set to Chinese says them.
    static const Pattern patterns[] = {
        {"password authentication failed", ServerStatus::PasswordRefused},
        {"no password supplied", ServerStatus::PasswordRefused},
        {"Password 认证失败", ServerStatus::PasswordRefused},
        {"口令认证失败", ServerStatus::PasswordRefused},
        {"certificate verify failed", ServerStatus::CertificateUntrusted},
        {"root certificate file", ServerStatus::CertificateUntrusted},
        {"does not match host name", ServerStatus::CertificateUntrusted},
        {"server does not support SSL", ServerStatus::CertificateUntrusted},
        {"no pg_hba.conf entry", ServerStatus::NotAllowed},
        {"pg_hba.conf rejects", ServerStatus::NotAllowed},
        {"pg_hba.conf 记录", ServerStatus::NotAllowed},
        {"permission denied for database", ServerStatus::NoRights},
        {"没有访问数据库", ServerStatus::NoRights},
    };
    // The first match in table order wins.
    for (const Pattern& p : patterns)
        if (message.contains(QString::fromUtf8(p.text), Qt::CaseInsensitive)) return p.status;
    // The name between the quotes varies, so these two need a pattern rather than a fixed text.
    static const QRegularExpression database(
        QStringLiteral("database \"[^\"]*\" does not exist|数据库 \"[^\"]*\" 不存在"));
    static const QRegularExpression role(
        QStringLiteral("role \"[^\"]*\" does not exist|角色 \"[^\"]*\" 不存在"));
    if (database.match(message).hasMatch()) return ServerStatus::NoSuchDatabase;
    if (role.match(message).hasMatch()) return ServerStatus::NoSuchRole;
    if (nativeCode == QStringLiteral("28P01")) return ServerStatus::PasswordRefused;
    if (nativeCode == QStringLiteral("3D000")) return ServerStatus::NoSuchDatabase;
    if (nativeCode == QStringLiteral("42501")) return ServerStatus::NoRights;
    return ServerStatus::Unreachable;
}

// Ends with the connection open only when the result is Ok, so that isOpen() afterwards also means
// that the schema was checked.
ServerStatus RoomServer::connect() {
    if (!QSqlDatabase::isDriverAvailable(kDriver)) {
        lastError_ = QStringLiteral("no QPSQL driver");
        return ServerStatus::DriverMissing;
    }
    // Starting afresh also ends the old session on this side, and with it the locks it held.
    close();
    // Opening is not under the guard, so the end of the console has to be noticed before it
    // starts.
    if (guard_.cutting()) {
        lastError_ = QStringLiteral("the console is ending");
        return ServerStatus::Unreachable;
    }
    QSqlDatabase db = roomConnection(connectionName_, settings_, applicationName_);
    if (!db.open()) {
        const QSqlError e = db.lastError();
        lastError_ = e.text();
        // A refused login keeps the outbox as an unreachable server does; the console tries
        // again, and says why it cannot get in.
        return connectFailure(lastError_, e.nativeErrorCode());
    }
    // Done at each connect; when the versions are equal it only takes the lock, reads the version
    // and lets go.
    const ServerStatus schema = applySchema();
    if (schema != ServerStatus::Ok) close();
    return schema;
}

// Looks without changing anything on the server, and leaves the connection closed: whoever had it
// open must call connect() again.
RoomInspection RoomServer::inspect() {
    RoomInspection found;
    if (!QSqlDatabase::isDriverAvailable(kDriver)) {
        found.status = ServerStatus::DriverMissing;
        found.detail = QStringLiteral("no QPSQL driver");
        return found;
    }
    close();
    QSqlDatabase db = roomConnection(connectionName_, settings_, applicationName_);
    if (!db.open()) {
        const QSqlError e = db.lastError();
        found.detail = e.text();
        found.status = connectFailure(found.detail, e.nativeErrorCode());
        return found;
    }
    // The status is taken before close(), which arms the guard anew.
    auto refused = [&](const QSqlQuery& q) {
        found.status = statusOf(q.lastError());
        found.detail = lastError_;
        close();
        return found;
    };
    QSqlQuery q(db);
    // The rights the sync uses on each table: it reads and adds rows, nothing else. A table that
    // is not there has no rights to ask about (has_table_privilege of a null is null).
    QStringList names;
    // Makes quoted literals for the array: 'room_schema_version','room_event' and so on.
    for (const QString& table : kConsoleTableNames) names << u'\'' + table + u'\'';
    // to_regclass gives null for a table that is not there, where naming the table directly would
    // be an error, so one query answers for all the tables.
    if (!run(q, QStringLiteral("SELECT t, to_regclass(t) IS NOT NULL, "
                               "coalesce(has_table_privilege(to_regclass(t), 'SELECT'), false), "
                               "coalesce(has_table_privilege(to_regclass(t), 'INSERT'), false) "
                               "FROM unnest(ARRAY[%1]) AS t")
                    .arg(names.join(u','))))
        return refused(q);
    bool versionReadable = false;
    while (q.next()) {
        const QString table = q.value(0).toString();
        // A missing table is reported once, as missing, and not again for its rights.
        if (!q.value(1).toBool()) {
            found.missingTables << table;
            continue;
        }
        if (!q.value(2).toBool()) found.missingRights << table + QStringLiteral(" SELECT");
        if (!q.value(3).toBool()) found.missingRights << table + QStringLiteral(" INSERT");
        // Remembered so that the version is read only where reading is allowed; otherwise a
        // missing right would end the inspection with an error instead of being listed.
        if (table == kConsoleTableNames.first()) versionReadable = q.value(2).toBool();
    }
    // current_schema() is null when the search path leads to no existing schema; that counts as no
    // right to create.
    if (!run(q, QStringLiteral("SELECT coalesce(has_schema_privilege(current_schema(), 'CREATE'), "
                               "false)")) ||
        !q.next())
        return refused(q);
    found.mayCreate = q.value(0).toBool();
    // No version table means version 0. A table that is there but may not be read leaves
    // schemaVersion at its initial value.
    if (found.missingTables.contains(kConsoleTableNames.first())) {
        found.schemaVersion = 0;
    } else if (versionReadable) {
        if (!run(q, QStringLiteral("SELECT coalesce(max(version), 0) FROM room_schema_version")) ||
            !q.next())
            return refused(q);
        found.schemaVersion = q.value(0).toInt();
    }
    found.status = ServerStatus::Ok;
    close();
    return found;
}

// Brings the schema up one version at a time, each in its own transaction. From version 1 to 3 it
// applies 2 and then 3; if 3 fails, the server stays at 2 and the next connect goes on from there.
ServerStatus RoomServer::applySchema() {
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    QSqlQuery q(db);
    // Taken before the version is read: two consoles reading the same old version would otherwise
    // both apply the next one.
    if (!run(q, QStringLiteral("SELECT pg_advisory_lock(%1)").arg(kSchemaLockKey), kSchemaLimit))
        return statusOf(q.lastError());
    ServerStatus result = ServerStatus::Ok;
    // The lock belongs to the session and not to a transaction, so neither commit nor rollback
    // frees it. Each return from here on has to call this first.
    auto unlock = [&] {
        QSqlQuery u(db);
        run(u, QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(kSchemaLockKey));
    };
    // A fresh database has no version table; asking this way gives false instead of an error.
    if (!run(q, QStringLiteral("SELECT to_regclass('room_schema_version') IS NOT NULL")) ||
        !q.next()) {
        result = statusOf(q.lastError());
        unlock();
        return result;
    }
    const bool versioned = q.value(0).toBool();
    serverVersion_ = 0;
    if (versioned) {
        if (!run(q, QStringLiteral("SELECT coalesce(max(version), 0) FROM room_schema_version")) ||
            !q.next()) {
            result = statusOf(q.lastError());
            unlock();
            return result;
        }
        serverVersion_ = q.value(0).toInt();
    }
    // The tables may have changed in ways this console does not know, so it leaves them alone and
    // connect() closes the connection.
    if (serverVersion_ > kSchemaVersion) {
        unlock();
        lastError_ = QStringLiteral("server schema %1, console knows %2")
                         .arg(serverVersion_)
                         .arg(kSchemaVersion);
        return ServerStatus::SchemaTooNew;
    }
    for (int version = serverVersion_ + 1; version <= kSchemaVersion; ++version) {
        QStringList statements = statementsOfVersion(version);
        if (statements.isEmpty()) {
            lastError_ = QStringLiteral("schema file %1 missing").arg(version);
            result = ServerStatus::Failed;
            break;
        }
        // Written in the same transaction as the changes, so a version is recorded exactly when
        // its changes are kept.
        statements
            << QStringLiteral("INSERT INTO room_schema_version (version) VALUES (%1)").arg(version);
        db.transaction();
        for (const QString& sql : statements) {
            // The first failure ends the version, because PostgreSQL refuses further statements in
            // a failed transaction.
            if (run(q, sql, kSchemaLimit)) continue;
            result = statusOf(q.lastError());
            // Without the right to create or change tables this console waits for an upgrade by
            // one that has it.
            if (result == ServerStatus::NoRights) result = ServerStatus::SchemaTooOld;
            break;
        }
        if (result != ServerStatus::Ok) {
            db.rollback();
            break;
        }
        if (!db.commit()) {
            result = statusOf(db.lastError());
            break;
        }
        // Moves on only after the commit, so it names the last version known to be in place.
        serverVersion_ = version;
    }
    // After the last commit or rollback, so that a console waiting for the lock reads the finished
    // version.
    unlock();
    return result;
}

// Takes a lock for as long as the connection lives, which marks the identity as in use. It does
// not wait: if the lock is held, the holder's application name decides whether it is an earlier
// connection of this console or another one.
IdentityClaim RoomServer::claimIdentity(const QString& identity) {
    if (!isOpen()) return IdentityClaim::Failed;
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    if (!run(q, QStringLiteral("SELECT pg_try_advisory_lock(%1, ?)").arg(kIdentityLockSpace),
             {identityLockKey(identity)}) ||
        !q.next()) {
        // Called for lastError_; the status itself is not needed.
        statusOf(q.lastError());
        return IdentityClaim::Failed;
    }
    if (q.value(0).toBool()) return IdentityClaim::Claimed;
    // pg_locks shows a two-key advisory lock with the first key as classid, the second as objid
    // and objsubid 2; a lock with a single key has objsubid 1.
    if (!run(q,
             QStringLiteral(
                 "SELECT a.application_name FROM pg_locks l JOIN pg_stat_activity a ON a.pid = "
                 "l.pid WHERE l.locktype = 'advisory' AND l.classid = %1 AND l.objid = ? AND "
                 "l.objsubid = 2 AND l.granted")
                 .arg(kIdentityLockSpace),
             {identityLockKey(identity)})) {
        statusOf(q.lastError());
        return IdentityClaim::Failed;
    }
    // Gone in between: the next connect claims it.
    if (!q.next()) return IdentityClaim::Failed;
    return q.value(0).toString() == applicationName_ ? IdentityClaim::HeldByEarlierConnection
                                                     : IdentityClaim::HeldByAnother;
}

// Ends only holders of this identity's lock that carry this console's application name, and not
// the present connection. PostgreSQL just signals the other session, so its lock may be freed a
// little later and the identity has to be claimed again.
bool RoomServer::endEarlierConnection(const QString& identity) {
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    if (!run(q,
             QStringLiteral(
                 "SELECT bool_and(pg_terminate_backend(a.pid)) FROM pg_locks l JOIN "
                 "pg_stat_activity a ON a.pid = l.pid WHERE l.locktype = 'advisory' AND "
                 "l.classid = %1 AND l.objid = ? AND l.objsubid = 2 AND l.granted AND "
                 "a.application_name = ? AND a.pid <> pg_backend_pid()")
                 .arg(kIdentityLockSpace),
             {identityLockKey(identity), applicationName_}) ||
        !q.next()) {
        statusOf(q.lastError());
        return false;
    }
    // With no such holder bool_and gives null, which reads as false: true means that at least one
    // was found and all were signalled.
    return q.value(0).toBool();
}

// Stores the rows in one transaction, so that all are kept or none. Collided holds the sequences
// found taken by different rows; it is emptied on failure, since nothing may be concluded from a
// batch that was not committed.
SendResult RoomServer::send(const QVector<OutboxRow>& rows, const QString& identity) {
    SendResult result;
    if (!isOpen()) {
        result.status = ServerStatus::Unreachable;
        return result;
    }
    // One statement for each kind and identity the rows go under.
    std::map<std::pair<OutboxKind, QString>, QJsonArray> batches;
    // A row that already went out under some identity keeps it, so that sending it again meets its
    // stored copy. Two events without sentAs and one with it set to another identity make two
    // statements.
    for (const OutboxRow& row : rows) {
        QJsonObject object = QJsonDocument::fromJson(row.item.payload).object();
        object.insert(QStringLiteral("seq"), row.seq);
        object.insert(QStringLiteral("backfilled"), row.item.backfilled);
        batches[{row.item.kind, row.sentAs.isEmpty() ? identity : row.sentAs}].append(object);
    }
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    // The status is read before the rollback, whose own run() arms the guard again.
    auto failed = [&](const QSqlError& e) {
        result.status = statusOf(e);
        // A connection that failed needs no rollback: its transaction ends with it.
        if (result.status == ServerStatus::DataRefused) {
            QSqlQuery rollback(db);
            run(rollback, QStringLiteral("ROLLBACK"));
        }
        result.collided.clear();
        return result;
    };
    QSqlQuery q(db);
    // Sent through run(), so that the time limit holds for it as well.
    if (!run(q, QStringLiteral("BEGIN"))) return failed(q.lastError());
    bool returns = false;
    for (const auto& [key, array] : batches) {
        // The identity comes twice: once for the insert and once for the look at the stored rows.
        if (!run(q, insertFor(key.first),
                 {QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)),
                  key.second, settings_.console, settings_.keyboard, key.second}))
            return failed(q.lastError());
        while (q.next()) result.collided.push_back(q.value(0).toLongLong());
        returns = returns || key.first == OutboxKind::MissedReturn;
    }
    // PostgreSQL delivers a notification at commit, so whoever is woken can already read the new
    // rows, and a batch that fails wakes nobody.
    if (returns && !run(q, QStringLiteral("SELECT pg_notify('%1', '')").arg(kReturnChannel)))
        return failed(q.lastError());
    // If the answer to the commit is lost, the rows may be stored although a failure is reported;
    // sending them again is then harmless, as insertFor() finds them stored.
    if (!run(q, QStringLiteral("COMMIT"))) return failed(q.lastError());
    return result;
}

// Gives marks with an id above the last one seen, and also those received since a given time. Ids
// are handed out before commit, so 11 can be visible before 10; a reader already at 11 finds 10
// only by the time. The same mark can therefore come more than once. The status pointer must not
// be null.
QVector<ReturnMark> RoomServer::returnsAfter(qint64 id, const QDateTime& since,
                                             const QDateTime& receivedSince,
                                             ServerStatus* status) {
    QVector<ReturnMark> marks;
    *status = ServerStatus::Ok;
    if (!isOpen()) {
        *status = ServerStatus::Unreachable;
        return marks;
    }
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    const QString sql = QStringLiteral(
                  "SELECT id, console, CAST(console_id AS text), keyboard, port, "
                  "CAST(extract(epoch FROM missed_at) * 1000 AS bigint), "
                  "CAST(extract(epoch FROM returned_at) * 1000 AS bigint), "
                  "CAST(extract(epoch FROM received_at) * 1000 AS bigint) FROM room_missed_return "
                  "WHERE (id > ? OR received_at >= to_timestamp(? / 1000.0)) "
                  "AND missed_at >= to_timestamp(? / 1000.0) ORDER BY id LIMIT %1")
                  .arg(kReturnsPerLook);
    // Without a time to read again from, a time no row has.
    if (!run(q, sql,
             {id, receivedSince.isValid() ? receivedSince.toMSecsSinceEpoch() : kNeverMs,
              since.toMSecsSinceEpoch()})) {
        *status = statusOf(q.lastError());
        return marks;
    }
    // The columns are read by position, in the order of the select above.
    while (q.next()) {
        ReturnMark m;
        m.id = q.value(0).toLongLong();
        m.console = q.value(1).toString();
        m.consoleId = q.value(2).toString();
        m.keyboard = q.value(3).toInt();
        m.port = q.value(4).toInt();
        m.missedAt = QDateTime::fromMSecsSinceEpoch(q.value(5).toLongLong());
        m.returnedAt = QDateTime::fromMSecsSinceEpoch(q.value(6).toLongLong());
        m.receivedAt = QDateTime::fromMSecsSinceEpoch(q.value(7).toLongLong());
        marks.push_back(m);
    }
    return marks;
}

// The short text for each status; Ok gives an empty one. The server's own words are in lastError_.
QString statusText(ServerStatus status) {
    switch (status) {
        case ServerStatus::Ok:
            return {};
        case ServerStatus::Unreachable:
            return QStringLiteral("中心数据库未连接");
        case ServerStatus::PasswordRefused:
            return QStringLiteral("中心数据库拒绝：密码不对或未设置(~/.pgpass)");
        case ServerStatus::CertificateUntrusted:
            return QStringLiteral("中心数据库证书不受信任");
        case ServerStatus::NoSuchDatabase:
            return QStringLiteral("中心数据库拒绝：没有这个库");
        case ServerStatus::NoSuchRole:
            return QStringLiteral("中心数据库拒绝：没有这个角色");
        case ServerStatus::NotAllowed:
            return QStringLiteral("中心数据库拒绝本台连接(pg_hba.conf)");
        case ServerStatus::NoRights:
            return QStringLiteral("中心数据库拒绝：角色权限不足");
        case ServerStatus::SchemaTooOld:
            return QStringLiteral("中心数据库结构需管理员升级");
        case ServerStatus::SchemaTooNew:
            return QStringLiteral("中心数据库结构较新，请升级本台软件");
        case ServerStatus::DriverMissing:
            return QStringLiteral("中心数据库驱动未安装(libqt6sql6-psql)");
        // Both come out as a general database error; the difference matters to the sending side,
        // not to the reader.
        case ServerStatus::DataRefused:
        case ServerStatus::Failed:
            return QStringLiteral("中心数据库出错");
    }
    return {};
}

// Writes the whole upgrade as one transaction, unlike applySchema(), which commits each version.
// It takes the same lock key, so script and consoles wait for each other, and this form of the
// lock is freed by the commit itself.
QString roomSchemaScript() {
    QString script = QStringLiteral(
        "-- The room's shared store, every schema version this console knows. Run with psql as\n"
        "-- the database's owner; versions already applied are skipped. With\n"
        "-- -v console_role=NAME the consoles' role gets what it needs: reading and adding rows.\n"
        "\\set ON_ERROR_STOP on\n"
        "BEGIN;\n"
        "SELECT pg_advisory_xact_lock(%1);\n")
                         .arg(kSchemaLockKey);
    const QMap<int, QString> files = schemaFiles();
    for (int version = 1; version <= kSchemaVersion; ++version) {
        // Created ahead of the first check, because that check already reads the table.
        if (version == 1)
            script += QStringLiteral(
                "CREATE TABLE IF NOT EXISTS room_schema_version (version integer PRIMARY KEY, "
                "applied_at timestamptz NOT NULL DEFAULT now());\n");
        // \gset puts the answer into a psql variable and \if skips the block when it is false: for
        // version 2, apply_2 is true when no row 2 exists.
        script += QStringLiteral(
                      "SELECT NOT EXISTS (SELECT FROM room_schema_version WHERE version = %1) "
                      "AS apply_%1 \\gset\n\\if :apply_%1\n")
                      .arg(version);
        QStringList statements = statementsOfVersion(version);
        // Takes off the version table's statement, which was written above.
        if (version == 1) statements.removeFirst();
        // The statements were split without their semicolons, so these are put back.
        for (const QString& sql : statements) script += sql + QStringLiteral(";\n");
        // Inside the \if block, so that a version already applied is not recorded twice.
        script += QStringLiteral("INSERT INTO room_schema_version (version) VALUES (%1);\n\\endif\n")
                      .arg(version);
    }
    // The grant is written only when the variable is set; the quoted form makes psql treat its
    // value as one identifier.
    script += QStringLiteral(
                  "\\if :{?console_role}\nGRANT SELECT, INSERT ON %1 TO :\"console_role\";\n"
                  "\\endif\nCOMMIT;\n")
                  .arg(kConsoleTables);
    return script;
}

}  // namespace central
