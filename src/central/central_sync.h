// The console's side of the room: its journal events, call records and missed calls go from the
// local store through the outbox to the room's server, and calls returned from other consoles
// come back. Two threads of their own: the intake puts what the room must get into the outbox on
// disk and never touches the network, so that nothing waits in memory behind a hung server; the
// sender sends, under a time limit for every statement. No thread a person waits on ever waits
// on either for longer than it asks to.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QThread>
#include <QVector>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

#include "central_settings.h"
#include "missed_calls/missed_call_book.h"
#include "outbox.h"
#include "room_connection.h"
#include "room_server.h"

namespace central {

class IntakeWorker;
class SendWorker;

struct SyncOptions {
    QString dataDir;
    // Journal.db and huadan.dat are read when their writers say they wrote (sourcesChanged), and
    // at this interval in case a word was missed.
    int pollMs = 5000;
    // How long after a writer's word the intake reads, so that a burst is read at once.
    int wordDelayMs = 20;
    // First wait before connecting again after the server went away; doubles up to maxRetryMs.
    int retryMs = 1000;
    int maxRetryMs = 10000;
    // How often returned missed calls are looked up besides the notifications; also how soon a
    // connection that died in silence is noticed while nothing is sent.
    int catchUpMs = 3000;
    int batchRows = 500;
    // Returns of calls missed longer ago than this are not looked up.
    int returnLookBackDays = 31;
    // Rows sent in this time before a new connection are sent again on it: a standby promoted
    // after a failover may lack the last rows the old server acknowledged.
    int resendMinutes = 10;
    // Where the data directory's identity is bound to: the machine and the place on it. Empty
    // takes this machine's id and the data directory's real path.
    QString machineId;
    QString placeId;
};

// An item on its way to the outbox, with the mark it moves on once taken.
struct QueuedItem {
    OutboxItem item;
    QString mark;
    qint64 markMs = 0;
};

// The local side's trouble, apart from the server's.
enum class OutboxState { Ok, CannotWrite, CannotOpen };

class CentralSync final : public QObject {
    Q_OBJECT
  public:
    CentralSync(CentralSettings settings, SyncOptions options, QObject* parent = nullptr);
    // Stops the threads within a short bounded wait (see finish()); what the outbox holds stays
    // on disk for the next start.
    ~CentralSync() override;

    // Starts both threads. On the first start with this data directory, the local history up to
    // now (journal.db, huadan.dat and the missed calls given here) goes into the outbox once,
    // marked as backfilled; on later starts, missed calls and returns newer than those the outbox
    // took are taken again (a kill may have come before they reached it).
    void start(const QVector<missed_calls::MissedCall>& missedCallsSoFar);

    // A missed call listed here, and one returned here: on their way to the outbox on disk at
    // once, without waiting.
    void addMissedCall(const missed_calls::MissedCall& call);
    void addMissedReturn(const missed_calls::MissedCall& call);
    // journal.db or huadan.dat has new rows.
    void sourcesChanged();

    // For tests and tools: takes what waits into the outbox and sends what the server takes now;
    // the rows still to send afterwards, or -1 when the outbox cannot be read or the threads did
    // not answer within waitMs.
    qint64 syncNow(int waitMs = 20000);
    // At the end of the program: takes what waits into the outbox, sends what the server takes
    // within most of `withinMs`, then cuts whatever still runs and stops both threads. True when
    // they stopped; false when one is still inside the client library (connecting), in which case
    // this object must be left to the end of the process.
    bool finish(int withinMs);

    const CentralSettings& settings() const { return settings_; }
    ServerStatus status() const { return status_.load(); }
    OutboxState outboxState() const { return outboxState_.load(); }
    // This console's identity in the room (empty until the intake has started).
    QString identity() const;

  signals:
    // The server's state changed; detail is what the server or driver said.
    void statusChanged(central::ServerStatus status, const QString& detail);
    // The outbox on disk could not take rows, or can again; detail says why.
    void outboxStateChanged(central::OutboxState state, const QString& detail);
    // Something to tell the dispatcher once (rows set aside, a new identity).
    void notice(const QString& text, const QString& detail);
    // Calls returned from other consoles of the room, oldest first.
    void returnsArrived(const QVector<central::ReturnMark>& marks);

  private:
    friend class IntakeWorker;
    friend class SendWorker;
    void queue(QueuedItem item);
    void setIdentity(const QString& identity);
    // The intake put rows into the outbox (called on the intake's thread).
    void rowsTaken();

    CentralSettings settings_;
    SyncOptions options_;
    mutable std::mutex mutex_;
    std::deque<QueuedItem> waiting_;
    QString identity_;
    std::atomic<ServerStatus> status_{ServerStatus::Unreachable};
    std::atomic<OutboxState> outboxState_{OutboxState::Ok};
    // Cuts the sender's statement from another thread.
    StatementGuard guard_;
    // Heap-held so that a thread still inside the client library at the end can be left running
    // rather than destroyed (which would abort the program).
    QThread* intakeThread_ = nullptr;
    QThread* sendThread_ = nullptr;
    IntakeWorker* intake_ = nullptr;
    // Read on the intake's thread: set before the threads start, cleared after the intake ended.
    SendWorker* sender_ = nullptr;
    // The sender when finish() ran out of time before telling it to stop.
    SendWorker* senderLeft_ = nullptr;
    bool finished_ = false;
};

// The JSON an outbox row carries for each kind, as the server's batch insert reads it.
QByteArray missedCallPayload(const missed_calls::MissedCall& call);
QByteArray missedReturnPayload(const missed_calls::MissedCall& call);
// Text as the server can store it: a NUL (the padding of a fixed-length record) cannot stand in
// a PostgreSQL text, so NULs are left out.
QString serverText(const QString& text);

// Marks the entries of the book that a return from another console of the room concerns: same
// port, missed within a few seconds. The number marked.
int applyReturns(missed_calls::MissedCallBook& book, const QVector<ReturnMark>& marks);
// How far apart two consoles may have stamped the same missed call.
constexpr int kSameCallSeconds = 10;

}  // namespace central

Q_DECLARE_METATYPE(central::ServerStatus)
Q_DECLARE_METATYPE(central::OutboxState)
Q_DECLARE_METATYPE(central::ReturnMark)
