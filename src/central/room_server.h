// The room's PostgreSQL server as this console uses it: connect, bring the schema up to date
// under an advisory lock, claim this console's identity, send outbox rows idempotently, read
// returned missed calls. Every statement runs under the guard's time limit.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <QVector>

#include "central_settings.h"
#include "outbox.h"
#include "room_connection.h"

class QSqlDriver;
class QSqlError;
class QSqlQuery;

namespace central {

// Schema version this build needs; the files under schema/ go up to it.
constexpr int kSchemaVersion = 2;

enum class ServerStatus {
    Ok,
    Unreachable,           // no connection (server down, network cut or silent, wrong address)
    PasswordRefused,       // wrong password, or none in ~/.pgpass
    CertificateUntrusted,  // the server's certificate cannot be verified
    NoSuchDatabase,        // the url's database is not on the server
    NoSuchRole,            // the url's role is not on the server
    NotAllowed,            // the server's pg_hba.conf has no entry for this console
    NoRights,              // the role may not do what the console needs
    SchemaTooOld,          // the schema needs an upgrade this role may not make
    SchemaTooNew,          // a newer console upgraded the schema beyond what this one knows
    DriverMissing,         // the PostgreSQL driver of Qt SQL is not installed
    DataRefused,           // the server refused a row as data (only from send())
    Failed,                // anything else the server refused
};

// A missed call returned from some console of the room.
struct ReturnMark {
    qint64 id = 0;
    QString console;
    QString consoleId;
    int keyboard = 0;
    int port = -1;
    QDateTime missedAt;
    QDateTime returnedAt;
    QDateTime receivedAt;
};

// What the server made of a batch.
struct SendResult {
    ServerStatus status = ServerStatus::Ok;
    // Rows the server did not take because another console already sent rows under the same
    // identity and sequence: an identity two consoles share.
    QVector<qint64> collided;
};

// What a look at the server found, leaving everything there as it was.
struct RoomInspection {
    // Of the connection (Ok once logged in) or of the first statement the server refused.
    ServerStatus status = ServerStatus::Unreachable;
    // The server's or the client library's words when status is not Ok.
    QString detail;
    // The schema version on the server: 0 without the version table, -1 when it could not be read.
    int schemaVersion = -1;
    // Whether the role may create tables: a console then brings an old schema up to date itself.
    bool mayCreate = false;
    // Each "table RIGHT" the sync needs (reading and adding rows) and the role lacks, and the
    // tables that are not there.
    QStringList missingRights;
    QStringList missingTables;
};

// Who holds this console's identity on the server.
enum class IdentityClaim { Claimed, HeldByAnother, HeldByEarlierConnection, Failed };

class RoomServer {
  public:
    static inline const QString kReturnChannel = QStringLiteral("room_missed_returned");

    // connectionName must be unique in the process; applicationName tells this run's
    // connections from those of another console on the server.
    RoomServer(CentralSettings settings, QString connectionName, QString applicationName,
               StatementGuard& guard);
    ~RoomServer();
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    // Connects and makes sure the schema is at kSchemaVersion, applying the missing files under an
    // advisory lock so that consoles starting together apply each once.
    ServerStatus connect();
    void close();
    bool isOpen() const;
    // Connects and reads the schema version and the role's rights, changing nothing; the
    // connection is closed again.
    RoomInspection inspect();
    // Holds `identity` for as long as the connection lasts; another console presenting the same
    // one (a copied data directory) finds it held.
    IdentityClaim claimIdentity(const QString& identity);
    // Ends a connection of this run the server still keeps (a half-open one from before a cut).
    bool endEarlierConnection(const QString& identity);
    // Inserts the rows in one transaction; rows the server already has are skipped, so sending a
    // batch again is harmless. Rows not yet sent go under `identity`. Notifies the room when a
    // returned missed call is among them.
    SendResult send(const QVector<OutboxRow>& rows, const QString& identity);
    // Returns recorded after id (oldest first) for calls missed since `since`; with
    // receivedSince valid, also those received since then whatever their id (after a failover,
    // ids on the new server may lie below those seen on the old).
    QVector<ReturnMark> returnsAfter(qint64 id, const QDateTime& since,
                                     const QDateTime& receivedSince, ServerStatus* status);
    // The driver, for notifications; null while closed.
    QSqlDriver* driver() const;
    // Listens to a notification channel (LISTEN, under the time limit).
    bool listen(const QString& channel);

    // What the last failure was, as the server said it.
    QString lastError() const { return lastError_; }
    // The schema version the server has, as of the last connect (0: none yet).
    int serverSchemaVersion() const { return serverVersion_; }

  private:
    ServerStatus applySchema();
    ServerStatus statusOf(const QSqlError& error);
    // Each under the guard's limit; the prepared form binds `values` in order.
    bool run(QSqlQuery& q, const QString& sql, const QVariantList& values,
             std::chrono::milliseconds limit = kStatementLimit);
    bool run(QSqlQuery& q, const QString& sql,
             std::chrono::milliseconds limit = kStatementLimit);

    CentralSettings settings_;
    QString connectionName_;
    QString applicationName_;
    StatementGuard& guard_;
    QString lastError_;
    int serverVersion_ = 0;
};

// The status bar's standing text for a status; empty for Ok.
QString statusText(ServerStatus status);
// What a failed connection attempt's message says went wrong.
ServerStatus connectFailure(const QString& message, const QString& nativeCode);
// The whole schema as one psql script an administrator runs (idempotent: versions already on the
// server are skipped); with -v console_role=NAME it also grants that role what a console needs.
QString roomSchemaScript();

}  // namespace central
