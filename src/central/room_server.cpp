#include "room_server.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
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
constexpr int kReturnsPerLook = 1000;

// The insert for each kind: the batch arrives as one JSON array, so a batch is one statement.
QString insertFor(OutboxKind kind) {
    switch (kind) {
        case OutboxKind::Event:
            return QStringLiteral(
                "INSERT INTO room_event (console, keyboard, seq, at, kind, port, number, name, "
                "detail, backfilled) SELECT CAST(? AS text), CAST(? AS smallint), r.seq, r.at, "
                "r.kind, r.port, r.number, r.name, "
                "r.detail, r.backfilled FROM json_to_recordset(CAST(? AS json)) AS r(seq bigint, "
                "at timestamptz, kind integer, port integer, number text, name text, detail text, "
                "backfilled boolean) ON CONFLICT DO NOTHING");
        case OutboxKind::CallRecord:
            return QStringLiteral(
                "INSERT INTO room_call_record (console, keyboard, seq, record_no, calling, called, "
                "started_at, ended_at, backfilled) SELECT CAST(? AS text), CAST(? AS smallint), "
                "r.seq, r.record_no, r.calling, "
                "r.called, r.started_at, r.ended_at, r.backfilled FROM "
                "json_to_recordset(CAST(? AS json)) AS r(seq bigint, record_no bigint, calling "
                "text, called text, started_at timestamptz, ended_at timestamptz, backfilled "
                "boolean) ON CONFLICT DO NOTHING");
        case OutboxKind::MissedCall:
            return QStringLiteral(
                "INSERT INTO room_missed_call (console, keyboard, seq, port, text, missed_at, "
                "backfilled) SELECT CAST(? AS text), CAST(? AS smallint), r.seq, r.port, r.text, "
                "r.missed_at, r.backfilled FROM "
                "json_to_recordset(CAST(? AS json)) AS r(seq bigint, port integer, text text, "
                "missed_at timestamptz, backfilled boolean) ON CONFLICT DO NOTHING");
        case OutboxKind::MissedReturn:
            return QStringLiteral(
                "INSERT INTO room_missed_return (console, keyboard, seq, port, missed_at, "
                "returned_at, backfilled) SELECT CAST(? AS text), CAST(? AS smallint), r.seq, "
                "r.port, r.missed_at, r.returned_at, "
                "r.backfilled FROM json_to_recordset(CAST(? AS json)) AS r(seq bigint, port "
                "integer, missed_at timestamptz, returned_at timestamptz, backfilled boolean) ON "
                "CONFLICT DO NOTHING");
    }
    return {};
}

// The statements of one schema file, split at the semicolons that end lines.
QStringList statementsOf(const QString& sql) {
    QStringList statements;
    for (const QString& piece : sql.split(QStringLiteral(";\n"))) {
        QString statement;
        for (const QString& line : piece.split(u'\n'))
            if (!line.trimmed().startsWith(QStringLiteral("--"))) statement += line + u'\n';
        statement = statement.trimmed();
        if (statement.endsWith(u';')) statement.chop(1);
        if (!statement.isEmpty()) statements << statement;
    }
    return statements;
}

}  // namespace

RoomServer::RoomServer(CentralSettings settings, QString connectionName)
    : settings_(std::move(settings)), connectionName_(std::move(connectionName)) {}

RoomServer::~RoomServer() {
    close();
    if (QSqlDatabase::contains(connectionName_)) QSqlDatabase::removeDatabase(connectionName_);
}

void RoomServer::close() {
    if (!QSqlDatabase::contains(connectionName_)) return;
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    db.close();
}

bool RoomServer::isOpen() const {
    return QSqlDatabase::contains(connectionName_) &&
           QSqlDatabase::database(connectionName_, false).isOpen();
}

QSqlDriver* RoomServer::driver() const {
    if (!isOpen()) return nullptr;
    return QSqlDatabase::database(connectionName_, false).driver();
}

ServerStatus RoomServer::statusOf(const QSqlError& error) {
    lastError_ = error.text();
    const QString state = error.nativeErrorCode();
    if (state == QStringLiteral("42501")) return ServerStatus::NoRights;
    // Class 08: connection exceptions; 57P0x: the server shutting down or starting up. A query
    // on a connection the server dropped fails without any state.
    if (error.type() == QSqlError::ConnectionError || state.isEmpty() ||
        state.startsWith(QStringLiteral("08")) || state.startsWith(QStringLiteral("57P")))
        return ServerStatus::Unreachable;
    return ServerStatus::Failed;
}

ServerStatus RoomServer::connect() {
    if (!QSqlDatabase::isDriverAvailable(kDriver)) {
        lastError_ = QStringLiteral("no QPSQL driver");
        return ServerStatus::DriverMissing;
    }
    close();
    QSqlDatabase db = QSqlDatabase::contains(connectionName_)
                          ? QSqlDatabase::database(connectionName_, false)
                          : QSqlDatabase::addDatabase(kDriver, connectionName_);
    db.setHostName(settings_.host);
    db.setPort(settings_.port);
    db.setDatabaseName(settings_.database);
    db.setUserName(settings_.user);
    db.setConnectOptions(settings_.connectOptions);
    if (!db.open()) {
        const QSqlError e = db.lastError();
        lastError_ = e.text();
        // A refused login (no such role, no password in ~/.pgpass) is as good as unreachable:
        // the console keeps its outbox and tries again.
        return e.nativeErrorCode() == QStringLiteral("42501") ? ServerStatus::NoRights
                                                              : ServerStatus::Unreachable;
    }
    const ServerStatus schema = applySchema();
    if (schema != ServerStatus::Ok) close();
    return schema;
}

ServerStatus RoomServer::applySchema() {
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    QSqlQuery q(db);
    auto run = [&](const QString& sql) { return q.exec(sql); };
    if (!run(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(kSchemaLockKey)))
        return statusOf(q.lastError());
    ServerStatus result = ServerStatus::Ok;
    auto unlock = [&] {
        QSqlQuery u(db);
        u.exec(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(kSchemaLockKey));
    };
    if (!run(QStringLiteral("SELECT to_regclass('room_schema_version') IS NOT NULL")) ||
        !q.next()) {
        result = statusOf(q.lastError());
        unlock();
        return result;
    }
    const bool versioned = q.value(0).toBool();
    serverVersion_ = 0;
    if (versioned) {
        if (!run(QStringLiteral("SELECT coalesce(max(version), 0) FROM room_schema_version")) ||
            !q.next()) {
            result = statusOf(q.lastError());
            unlock();
            return result;
        }
        serverVersion_ = q.value(0).toInt();
    }
    if (serverVersion_ > kSchemaVersion) {
        unlock();
        lastError_ = QStringLiteral("server schema %1, console knows %2")
                         .arg(serverVersion_)
                         .arg(kSchemaVersion);
        return ServerStatus::SchemaTooNew;
    }
    // Schema files are named after the version they bring the schema to: 001_room.sql, ...
    QMap<int, QString> files;
    for (const QString& name :
         QDir(QStringLiteral(":/central")).entryList({QStringLiteral("*.sql")}))
        files.insert(name.section(u'_', 0, 0).toInt(), QStringLiteral(":/central/") + name);
    for (int version = serverVersion_ + 1; version <= kSchemaVersion; ++version) {
        QFile file(files.value(version));
        if (!file.open(QIODevice::ReadOnly)) {
            lastError_ = QStringLiteral("schema file %1 missing").arg(version);
            result = ServerStatus::Failed;
            break;
        }
        QStringList statements = statementsOf(QString::fromUtf8(file.readAll()));
        if (version == 1)
            statements.prepend(QStringLiteral(
                "CREATE TABLE IF NOT EXISTS room_schema_version (version integer PRIMARY KEY, "
                "applied_at timestamptz NOT NULL DEFAULT now())"));
        statements
            << QStringLiteral("INSERT INTO room_schema_version (version) VALUES (%1)").arg(version);
        db.transaction();
        for (const QString& sql : statements) {
            if (run(sql)) continue;
            result = statusOf(q.lastError());
            // Without the right to create tables this console waits for an upgrade by one that
            // has it.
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
        serverVersion_ = version;
    }
    unlock();
    return result;
}

ServerStatus RoomServer::send(const QVector<OutboxRow>& rows) {
    if (!isOpen()) return ServerStatus::Unreachable;
    std::map<OutboxKind, QJsonArray> byKind;
    for (const OutboxRow& row : rows) {
        QJsonObject object = QJsonDocument::fromJson(row.item.payload).object();
        object.insert(QStringLiteral("seq"), row.seq);
        object.insert(QStringLiteral("backfilled"), row.item.backfilled);
        byKind[row.item.kind].append(object);
    }
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (!db.transaction()) return statusOf(db.lastError());
    QSqlQuery q(db);
    for (const auto& [kind, array] : byKind) {
        q.prepare(insertFor(kind));
        q.addBindValue(settings_.console);
        q.addBindValue(settings_.keyboard);
        q.addBindValue(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
        if (!q.exec()) {
            const ServerStatus s = statusOf(q.lastError());
            db.rollback();
            return s;
        }
    }
    if (byKind.count(OutboxKind::MissedReturn) != 0 &&
        !q.exec(QStringLiteral("SELECT pg_notify('%1', '')").arg(kReturnChannel))) {
        const ServerStatus s = statusOf(q.lastError());
        db.rollback();
        return s;
    }
    if (!db.commit()) {
        const ServerStatus s = statusOf(db.lastError());
        db.rollback();
        return s;
    }
    return ServerStatus::Ok;
}

QVector<ReturnMark> RoomServer::returnsAfter(qint64 id, const QDateTime& since,
                                             ServerStatus* status) {
    QVector<ReturnMark> marks;
    *status = ServerStatus::Ok;
    if (!isOpen()) {
        *status = ServerStatus::Unreachable;
        return marks;
    }
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    q.prepare(QStringLiteral(
                  "SELECT id, console, keyboard, port, "
                  "CAST(extract(epoch FROM missed_at) * 1000 AS bigint), "
                  "CAST(extract(epoch FROM returned_at) * 1000 AS bigint) FROM room_missed_return "
                  "WHERE id > ? AND missed_at >= to_timestamp(? / 1000.0) ORDER BY id LIMIT %1")
                  .arg(kReturnsPerLook));
    q.addBindValue(id);
    q.addBindValue(since.toMSecsSinceEpoch());
    if (!q.exec()) {
        *status = statusOf(q.lastError());
        return marks;
    }
    while (q.next()) {
        ReturnMark m;
        m.id = q.value(0).toLongLong();
        m.console = q.value(1).toString();
        m.keyboard = q.value(2).toInt();
        m.port = q.value(3).toInt();
        m.missedAt = QDateTime::fromMSecsSinceEpoch(q.value(4).toLongLong());
        m.returnedAt = QDateTime::fromMSecsSinceEpoch(q.value(5).toLongLong());
        marks.push_back(m);
    }
    return marks;
}

QString statusText(ServerStatus status) {
    switch (status) {
        case ServerStatus::Ok:
            return {};
        case ServerStatus::Unreachable:
            return QStringLiteral("中心数据库未连接");
        case ServerStatus::NoRights:
            return QStringLiteral("中心数据库拒绝：角色权限不足");
        case ServerStatus::SchemaTooOld:
            return QStringLiteral("中心数据库结构需管理员升级");
        case ServerStatus::SchemaTooNew:
            return QStringLiteral("中心数据库结构较新，请升级本台软件");
        case ServerStatus::DriverMissing:
            return QStringLiteral("中心数据库驱动未安装(libqt6sql6-psql)");
        case ServerStatus::Failed:
            return QStringLiteral("中心数据库出错");
    }
    return {};
}

}  // namespace central
