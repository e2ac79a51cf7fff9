/*
 * Queues rows in SQLite, with sent_at as the state of each: NULL while the row waits, a time in
 * milliseconds once it has gone out. append() adds waiting rows, unsent() reads them in seq order
 * and markSent() stamps them. From there sendAgainSince() or sendAgainUnder() puts them back in
 * the queue, or forgetSentBefore() deletes them, while setAside() moves a refused row to a table
 * of its own. The methods look the connection up by name without opening it, so open() must have
 * succeeded first, on the same thread, as Qt ties a connection to the thread that made it.
 */
#include "outbox.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "store/durable_file.h"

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
// No AUTOINCREMENT here: seq is copied from the outbox row, so a row set aside keeps the number it
// was queued under.
const char* const kCreateSetAside =
    "CREATE TABLE IF NOT EXISTS set_aside ("
    " seq INTEGER PRIMARY KEY,"
    " kind INTEGER NOT NULL,"
    " payload BLOB NOT NULL,"
    " backfilled INTEGER NOT NULL DEFAULT 0,"
    " reason TEXT NOT NULL,"
    " at INTEGER NOT NULL)";
// Outboxes made before rows were kept after sending get the two columns.
const char* const kAddSentColumns[] = {"ALTER TABLE outbox ADD COLUMN sent_at INTEGER",
                                       "ALTER TABLE outbox ADD COLUMN sent_as TEXT"};
// Waiting rows share a NULL sent_at, so they lie together in seq order and unsent() can stop at
// its limit without sorting.
const char* const kCreateUnsentIndex =
    "CREATE INDEX IF NOT EXISTS outbox_sent ON outbox (sent_at, seq)";

}  // namespace

Outbox::Outbox(QString path, QString connectionName)
    : path_(std::move(path)), connectionName_(std::move(connectionName)) {}

Outbox::~Outbox() {
    // The connection exists only once open() has registered it.
    if (!QSqlDatabase::contains(connectionName_)) return;
    {
        // The handle must be gone before removeDatabase(), which otherwise finds the connection
        // still in use; hence the inner block.
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

// Returns false so that a caller can record the error and leave in one statement. A later success
// does not clear the text.
bool Outbox::fail(const QSqlError& e) {
    error_ = e.text();
    return false;
}

bool Outbox::exec(const QString& sql, const QVariantList& values) {
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    q.prepare(sql);
    for (const QVariant& v : values) q.addBindValue(v);
    return q.exec() || fail(q.lastError());
}

bool Outbox::open() {
    store::prepareDatabaseFile(path_);
    QSqlDatabase db = QSqlDatabase::contains(connectionName_)
                          ? QSqlDatabase::database(connectionName_, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db.setDatabaseName(path_);
    // Milliseconds a statement waits for another connection's lock on the file before it fails as
    // busy.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    if (!db.open()) return fail(db.lastError());
    QSqlQuery q(db);
    // WAL with full sync: a row the outbox took survives a power cut, and a kill never tears it.
    for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"})
        if (!q.exec(QString::fromLatin1(sql))) return fail(q.lastError());
    // The tables in one write transaction, so that two openers of a new file (the intake and a
    // reader) do not both add the columns.
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) return fail(q.lastError());
    // Undoes the whole setup, so a failure halfway leaves no table with only one of the two added
    // columns.
    auto abandon = [&] {
        const QSqlError e = q.lastError();
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return fail(e);
    };
    for (const char* sql : {kCreateRows, kCreateMarks, kCreateSetAside})
        if (!q.exec(QString::fromLatin1(sql))) return abandon();
    if (!q.exec(QStringLiteral("SELECT count(*) FROM pragma_table_info('outbox') "
                               "WHERE name = 'sent_at'")) ||
        !q.next())
        return abandon();
    // A table just created above lacks the columns as well, so new and old files both get them
    // through the same ALTER statements.
    const bool sentColumns = q.value(0).toInt() > 0;
    q.finish();
    if (!sentColumns) {
        for (const char* sql : kAddSentColumns)
            if (!q.exec(QString::fromLatin1(sql))) return abandon();
    }
    // Has to follow the ALTER statements, since it indexes sent_at.
    if (!q.exec(QString::fromLatin1(kCreateUnsentIndex))) return abandon();
    if (!q.exec(QStringLiteral("COMMIT"))) return abandon();
    return true;
}

// Marks say how far a source was taken, so they commit together with its rows: a kill between two
// separate commits would lose rows or take them twice. With no items, the marks alone are still
// written.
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

// An empty result means that nothing waits or that the read failed; size() tells the two apart
// with -1.
QVector<OutboxRow> Outbox::unsent(int limit) {
    QVector<OutboxRow> rows;
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    q.prepare(QStringLiteral("SELECT seq, kind, payload, backfilled, coalesce(sent_as, '') "
                             "FROM outbox WHERE sent_at IS NULL ORDER BY seq LIMIT ?"));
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
        row.sentAs = q.value(4).toString();
        rows.push_back(row);
    }
    return rows;
}

// Stamps every waiting row up to throughSeq, so the caller must have dealt with all of them: with
// 5, 6 and 7 waiting, throughSeq 6 leaves only 7. coalesce keeps the first identity, so a row sent
// under A and sent again stays under A and keeps its key on the server.
bool Outbox::markSent(qint64 throughSeq, const QString& identity, qint64 atMs) {
    return exec(QStringLiteral("UPDATE outbox SET sent_at = ?, sent_as = coalesce(sent_as, ?) "
                               "WHERE sent_at IS NULL AND seq <= ?"),
                {atMs, identity, throughSeq});
}

// sent_as stays, so the row goes out under its old key. Rows already waiting have a NULL sent_at,
// which fails the comparison, and are not counted.
qint64 Outbox::sendAgainSince(qint64 sinceMs) {
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    q.prepare(QStringLiteral("UPDATE outbox SET sent_at = NULL WHERE sent_at >= ?"));
    q.addBindValue(sinceMs);
    if (!q.exec()) {
        fail(q.lastError());
        return -1;
    }
    return q.numRowsAffected();
}

// Waiting rows are never deleted, as NULL < ? is not true. With beforeMs 1000, a row sent at 999
// goes and one sent at 1000 stays.
bool Outbox::forgetSentBefore(qint64 beforeMs) {
    return exec(QStringLiteral("DELETE FROM outbox WHERE sent_at < ?"), {beforeMs});
}

// Clearing sent_as as well lets the next markSent() record the new identity. A seq no longer in
// the table changes nothing and is no error.
bool Outbox::sendAgainUnder(const QVector<qint64>& seqs) {
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (!db.transaction()) return fail(db.lastError());
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE outbox SET sent_at = NULL, sent_as = NULL WHERE seq = ?"));
    for (qint64 seq : seqs) {
        q.addBindValue(seq);
        if (!q.exec()) {
            const QSqlError e = q.lastError();
            db.rollback();
            return fail(e);
        }
    }
    return db.commit() || fail(db.lastError());
}

// Copy and delete share one transaction, so the row is never lost or in both tables.
bool Outbox::setAside(const OutboxRow& row, const QString& reason, qint64 atMs) {
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (!db.transaction()) return fail(db.lastError());
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO set_aside (seq, kind, payload, backfilled, "
                             "reason, at) VALUES (?, ?, ?, ?, ?, ?)"));
    // The order must match the column list above, as the values are bound by position.
    for (const QVariant& v : QVariantList{row.seq, static_cast<int>(row.item.kind),
                                          row.item.payload, row.item.backfilled ? 1 : 0, reason,
                                          atMs})
        q.addBindValue(v);
    QSqlQuery remove(db);
    remove.prepare(QStringLiteral("DELETE FROM outbox WHERE seq = ?"));
    remove.addBindValue(row.seq);
    if (!q.exec() || !remove.exec()) {
        // When the insert fails, the delete is not run, so the error comes from whichever
        // statement failed.
        const QSqlError e = q.lastError().isValid() ? q.lastError() : remove.lastError();
        db.rollback();
        return fail(e);
    }
    return db.commit() || fail(db.lastError());
}

qint64 Outbox::setAsideCount() {
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    if (!q.exec(QStringLiteral("SELECT count(*) FROM set_aside")) || !q.next()) return -1;
    return q.value(0).toLongLong();
}

qint64 Outbox::size() {
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    if (!q.exec(QStringLiteral("SELECT count(*) FROM outbox WHERE sent_at IS NULL")) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// A key never set and a failed read both give an empty string.
QString Outbox::mark(const QString& key) {
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    q.prepare(QStringLiteral("SELECT value FROM marks WHERE key = ?"));
    q.addBindValue(key);
    if (!q.exec() || !q.next()) return {};
    return q.value(0).toString();
}

}  // namespace central
