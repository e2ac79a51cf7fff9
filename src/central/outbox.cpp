#include "outbox.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace central {

namespace {

// AUTOINCREMENT: a sequence number is never handed out twice, even once its row is gone, so that
// the server never takes a new row for one it already has.
const char* const kCreateRows =
    "CREATE TABLE IF NOT EXISTS outbox ("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
    " kind INTEGER NOT NULL,"
    " payload BLOB NOT NULL,"
    " backfilled INTEGER NOT NULL DEFAULT 0)";
const char* const kCreateMarks =
    "CREATE TABLE IF NOT EXISTS marks (key TEXT PRIMARY KEY, value TEXT NOT NULL)";

}  // namespace

Outbox::Outbox(QString path, QString connectionName)
    : path_(std::move(path)), connectionName_(std::move(connectionName)) {}

Outbox::~Outbox() {
    if (!QSqlDatabase::contains(connectionName_)) return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

bool Outbox::fail(const QSqlError& e) {
    error_ = e.text();
    return false;
}

bool Outbox::open() {
    QSqlDatabase db = QSqlDatabase::contains(connectionName_)
                          ? QSqlDatabase::database(connectionName_, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db.setDatabaseName(path_);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    if (!db.open()) return fail(db.lastError());
    QSqlQuery q(db);
    // WAL with full sync: a row the outbox took survives a power cut, and a kill never tears it.
    for (const char* sql :
         {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", kCreateRows, kCreateMarks})
        if (!q.exec(QString::fromLatin1(sql))) return fail(q.lastError());
    return true;
}

bool Outbox::append(const QVector<OutboxItem>& items, const QHash<QString, QString>& marks) {
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (!db.transaction()) return fail(db.lastError());
    QSqlQuery insert(db);
    insert.prepare(
        QStringLiteral("INSERT INTO outbox (kind, payload, backfilled) VALUES (?, ?, ?)"));
    for (const OutboxItem& item : items) {
        insert.addBindValue(static_cast<int>(item.kind));
        insert.addBindValue(item.payload);
        insert.addBindValue(item.backfilled ? 1 : 0);
        if (!insert.exec()) {
            const QSqlError e = insert.lastError();
            db.rollback();
            return fail(e);
        }
    }
    QSqlQuery setMark(db);
    setMark.prepare(QStringLiteral("INSERT OR REPLACE INTO marks (key, value) VALUES (?, ?)"));
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
        setMark.addBindValue(it.key());
        setMark.addBindValue(it.value());
        if (!setMark.exec()) {
            const QSqlError e = setMark.lastError();
            db.rollback();
            return fail(e);
        }
    }
    if (!db.commit()) {
        const QSqlError e = db.lastError();
        db.rollback();
        return fail(e);
    }
    return true;
}

QVector<OutboxRow> Outbox::oldest(int limit) {
    QVector<OutboxRow> rows;
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    q.prepare(
        QStringLiteral("SELECT seq, kind, payload, backfilled FROM outbox ORDER BY seq LIMIT ?"));
    q.addBindValue(limit);
    if (!q.exec()) {
        fail(q.lastError());
        return rows;
    }
    while (q.next()) {
        OutboxRow row;
        row.seq = q.value(0).toLongLong();
        row.item.kind = static_cast<OutboxKind>(q.value(1).toInt());
        row.item.payload = q.value(2).toByteArray();
        row.item.backfilled = q.value(3).toInt() != 0;
        rows.push_back(row);
    }
    return rows;
}

bool Outbox::removeThrough(qint64 seq) {
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    q.prepare(QStringLiteral("DELETE FROM outbox WHERE seq <= ?"));
    q.addBindValue(seq);
    return q.exec() || fail(q.lastError());
}

qint64 Outbox::size() {
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    if (!q.exec(QStringLiteral("SELECT count(*) FROM outbox")) || !q.next()) return -1;
    return q.value(0).toLongLong();
}

QString Outbox::mark(const QString& key) {
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    q.prepare(QStringLiteral("SELECT value FROM marks WHERE key = ?"));
    q.addBindValue(key);
    if (!q.exec() || !q.next()) return {};
    return q.value(0).toString();
}

}  // namespace central
