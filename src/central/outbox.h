// The outbox: what this console still has to send to the room's store, kept in its own SQLite file
// in the data directory so that it survives a server outage, a restart or a kill. Used from one
// thread at a time (the sync worker).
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
    qint64 seq = 0;  // this console's sequence: the server's key with the console's name
    OutboxItem item;
};

class Outbox {
  public:
    static inline const QString kFileName = QStringLiteral("central_outbox.db");

    // connectionName must be unique in the process.
    Outbox(QString path, QString connectionName);
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // Opens the file, creating it when missing. False, with error() set, when it cannot be used.
    bool open();
    // Adds the items and sets the marks in one transaction: all or none. Each item gets the next
    // sequence number, never reused, even after the rows before it have been sent and removed.
    bool append(const QVector<OutboxItem>& items, const QHash<QString, QString>& marks = {});
    // The oldest rows still to send.
    QVector<OutboxRow> oldest(int limit);
    // Removes the rows up to and including seq: the server has them.
    bool removeThrough(qint64 seq);
    qint64 size();
    // A value kept beside the rows (what was backfilled, how far call records were taken).
    QString mark(const QString& key);
    QString error() const { return error_; }
    QString path() const { return path_; }

  private:
    bool fail(const QSqlError& e);

    QString path_;
    QString connectionName_;
    QString error_;
};

}  // namespace central
