// The console's side of the room: its journal events, call records and missed calls go from the
// local store through the outbox to the room's server on a worker thread of their own, and calls
// returned from other consoles come back.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QThread>
#include <QVector>
#include <atomic>
#include <deque>
#include <mutex>

#include "central_settings.h"
#include "missed_calls/missed_call_book.h"
#include "outbox.h"
#include "room_server.h"

namespace central {

class SyncWorker;

struct SyncOptions {
    QString dataDir;
    // How often journal.db and huadan.dat are looked at for rows not yet in the outbox.
    int pollMs = 250;
    // First wait before connecting again after the server went away; doubles up to maxRetryMs.
    int retryMs = 1000;
    int maxRetryMs = 10000;
    // How often returned missed calls are looked up besides the notifications (and the server is
    // seen to be there while the console is idle).
    int catchUpMs = 5000;
    int batchRows = 500;
    // Returns of calls missed longer ago than this are not looked up.
    int returnLookBackDays = 31;
};

class CentralSync final : public QObject {
    Q_OBJECT
  public:
    CentralSync(CentralSettings settings, SyncOptions options, QObject* parent = nullptr);
    // Stops the worker; what the outbox holds stays on disk for the next start.
    ~CentralSync() override;

    // Starts the worker. On the first start with this data directory, the local history up to now
    // (journal.db, huadan.dat and the missed calls given here) goes into the outbox once, marked as
    // backfilled.
    void start(const QVector<missed_calls::MissedCall>& missedCallsSoFar);

    // A missed call listed here, and one returned here; queued for the worker without waiting.
    void addMissedCall(const missed_calls::MissedCall& call);
    void addMissedReturn(const missed_calls::MissedCall& call);

    // Takes what waits into the outbox and sends what the server will take now; the rows still in
    // the outbox afterwards (-1 when the outbox cannot be read). Waits for the worker.
    qint64 syncNow();

    const CentralSettings& settings() const { return settings_; }
    ServerStatus status() const { return status_.load(); }

  signals:
    // The server's state changed; detail is what the server or driver said.
    void statusChanged(central::ServerStatus status, const QString& detail);
    // Calls returned from consoles of the room (this one included), oldest first.
    void returnsArrived(const QVector<central::ReturnMark>& marks);

  private:
    friend class SyncWorker;
    void queue(OutboxItem item);

    CentralSettings settings_;
    SyncOptions options_;
    std::mutex mutex_;
    std::deque<OutboxItem> waiting_;
    std::atomic<ServerStatus> status_{ServerStatus::Unreachable};
    QThread thread_;
    SyncWorker* worker_ = nullptr;
};

// The JSON an outbox row carries for each kind, as the server's batch insert reads it.
QByteArray missedCallPayload(const missed_calls::MissedCall& call);
QByteArray missedReturnPayload(const missed_calls::MissedCall& call);

// Marks the entries of the book that a return from another console of the room concerns: same
// port, missed within a few seconds. The number marked.
int applyReturns(missed_calls::MissedCallBook& book, const QVector<ReturnMark>& marks,
                 const QString& thisConsole);
// How far apart two consoles may have stamped the same missed call.
constexpr int kSameCallSeconds = 10;

}  // namespace central

Q_DECLARE_METATYPE(central::ServerStatus)
Q_DECLARE_METATYPE(central::ReturnMark)
