// The room's PostgreSQL server as this console uses it: connect, bring the schema up to date
// under an advisory lock, send outbox rows idempotently, read returned missed calls.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>

#include "central_settings.h"
#include "outbox.h"

class QSqlDriver;

class QSqlError;

namespace central {

// Schema version this build needs; the files under schema/ go up to it.
constexpr int kSchemaVersion = 1;

enum class ServerStatus {
    Ok,
    Unreachable,    // no connection (server down, network cut, wrong address)
    NoRights,       // the role may not do what the console needs
    SchemaTooOld,   // the schema needs an upgrade this role may not make
    SchemaTooNew,   // a newer console upgraded the schema beyond what this one knows
    DriverMissing,  // the PostgreSQL driver of Qt SQL is not installed
    Failed,         // anything else the server refused
};

// A missed call returned from some console of the room.
struct ReturnMark {
    qint64 id = 0;
    QString console;
    int keyboard = 0;
    int port = -1;
    QDateTime missedAt;
    QDateTime returnedAt;
};

class RoomServer {
  public:
    static inline const QString kReturnChannel = QStringLiteral("room_missed_returned");

    // connectionName must be unique in the process.
    RoomServer(CentralSettings settings, QString connectionName);
    ~RoomServer();
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    // Connects and makes sure the schema is at kSchemaVersion, applying the missing files under an
    // advisory lock so that consoles starting together apply each once.
    ServerStatus connect();
    void close();
    bool isOpen() const;
    // Inserts the rows in one transaction; rows the server already has are skipped, so sending a
    // batch again is harmless. Notifies the room when a returned missed call is among them.
    ServerStatus send(const QVector<OutboxRow>& rows);
    // Returns recorded after id (oldest first) for calls missed since `since`.
    QVector<ReturnMark> returnsAfter(qint64 id, const QDateTime& since, ServerStatus* status);
    // The driver, for notifications; null while closed.
    QSqlDriver* driver() const;

    // What the last failure was, as the server said it.
    QString lastError() const { return lastError_; }
    // The schema version the server has, as of the last connect (0: none yet).
    int serverSchemaVersion() const { return serverVersion_; }

  private:
    ServerStatus applySchema();
    ServerStatus statusOf(const QSqlError& error);

    CentralSettings settings_;
    QString connectionName_;
    QString lastError_;
    int serverVersion_ = 0;
};

// The status bar's standing text for a status; empty for Ok.
QString statusText(ServerStatus status);

}  // namespace central
