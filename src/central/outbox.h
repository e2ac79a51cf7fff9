// The outbox: what this console still has to send to the room's store, kept in its own SQLite file
// in the data directory so that it survives a server outage, a restart or a kill. Rows sent stay a
// while, so that they can be sent again after a failover to a server that may lack them. One
// Outbox object per thread; several threads may each have one on the same file.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

class QSqlError;

namespace central {

// Stored as these numbers; never renumber one.
enum class OutboxKind : int { Event = 1, CallRecord = 2, MissedCall = 3, MissedReturn = 4 };

struct OutboxItem {
    OutboxKind kind = OutboxKind::Event;
    QByteArray payload;  // one JSON object, as the server's batch insert reads it
    bool backfilled = false;
};

struct OutboxRow {
    qint64 seq = 0;  // this console's sequence: the server's key with the console's identity
    OutboxItem item;
    // The identity the row was first sent under; empty while it has not been sent.
    QString sentAs;
};

class Outbox {
  public:
    static inline const QString kFileName = QStringLiteral("central_outbox.db");

    // connectionName must be unique in the process.
    Outbox(QString path, QString connectionName);
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // Opens the file, creating it (with the process's file mode, group-writable in a shared data
    // directory) when missing. False, with error() set, when it cannot be used.
    bool open();
    // Adds the items and sets the marks in one transaction: all or none. Each item gets the next
    // sequence number, never reused, even after the rows before it have been sent and removed.
    bool append(const QVector<OutboxItem>& items, const QHash<QString, QString>& marks = {});
    // The oldest rows not sent yet.
    QVector<OutboxRow> unsent(int limit);
    // The rows up to and including seq have been sent under `identity` at `atMs`.
    bool markSent(qint64 throughSeq, const QString& identity, qint64 atMs);
    // Rows sent at or after `sinceMs` are to be sent again (under the identity they were sent
    // with); the number.
    qint64 sendAgainSince(qint64 sinceMs);
    // Rows sent before `beforeMs` are forgotten.
    bool forgetSentBefore(qint64 beforeMs);
    // Rows the server has not taken because of the identity they were sent under go out again
    // under the one current then.
    bool sendAgainUnder(const QVector<qint64>& seqs);
    // A row the server refuses as data leaves the queue with the server's reason.
    bool setAside(const OutboxRow& row, const QString& reason, qint64 atMs);
    qint64 setAsideCount();
    // Rows not sent yet; -1 when the file cannot be read.
    qint64 size();
    // A value kept beside the rows (what was backfilled, how far call records were taken).
    QString mark(const QString& key);
    QString error() const { return error_; }
    QString path() const { return path_; }

  private:
    bool fail(const QSqlError& e);
    bool exec(const QString& sql, const QVariantList& values);

    QString path_;
    QString connectionName_;
    QString error_;
};

}  // namespace central
