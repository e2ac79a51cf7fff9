// The journal: takes events on the user-interface thread without waiting and writes them to
// journal.db in batches from a worker thread, keeping them in memory while the file is unusable.
#pragma once

#include <QObject>
#include <QThread>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "events/event_sink.h"
#include "journal_export.h"
#include "journal_store.h"

namespace journal {

class JournalWorker;

struct JournalOptions {
    QString dataDir;
    int keepDays = 365;
    // Events kept in memory while the file cannot take them; beyond this the oldest are dropped.
    int memoryBound = 20000;
    // How long an event waits for others to join its batch; well inside the two seconds allowed.
    int batchDelayMs = 300;
    // How often an unusable file is tried again while events wait.
    int retryIntervalMs = 5000;
    // Rows deleted per pruning step; steps yield to the worker's other work in between.
    int pruneStep = 500;
    // The time pruning counts back from; the PC clock unless a test fixes it.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    static constexpr int kDefaultKeepDays = 365;
    // The data directory's console.ini, [journal] keepDays; a missing, non-numeric or non-positive
    // value keeps the default.
    static JournalOptions fromConsoleIni(const QString& dataDir);
};

class Journal final : public QObject, public EventSink {
    Q_OBJECT
  public:
    explicit Journal(JournalOptions options, QObject* parent = nullptr);
    // Writes what still waits (to journal.pending when journal.db cannot take it), then stops the
    // worker.
    ~Journal() override;

    // Opens the file and prunes old events on the worker.
    void start();

    // Queues the event (no disk access here) and announces it through recorded().
    void record(const JournalEvent& event) override;

    // Whether the last attempt to use the file worked.
    bool available() const { return available_.load(); }
    // Events not yet on disk, and events dropped because memory was full.
    int waiting() const;
    qint64 dropped() const { return dropped_.load(); }
    QString path() const;
    // Where a damaged file was moved; empty when none was.
    QString movedAside() const;

    // Writes what waits now and returns when that is done (at exit and in tests).
    void flush();
    // For the end of the program: tries journal.db once more, then appends what still waits to
    // journal.pending beside it, which the next start writes into the database and removes.
    // Returns how many events could be kept nowhere (0 when all are safe).
    int secureForExit();
    // One pruning pass as of `now`, all steps, returning when done; the number deleted.
    int pruneNow(const QDateTime& now);
    // Runs the query on the worker; done() is called on this object's thread.
    void query(const JournalFilter& filter,
               std::function<void(const QVector<JournalEvent>& rows, bool ok)> done);
    // The same, waiting for the answer (exports and tests).
    QVector<JournalEvent> queryNow(const JournalFilter& filter, bool* ok = nullptr);

    // Queries and writes the CSV file on the worker; done() is called on this object's thread with
    // the outcome and the number of rows written.
    void exportRows(const JournalFilter& filter, const QString& path, CsvEncoding encoding,
                    std::function<void(ExportResult result, int rows)> done);

  signals:
    void recorded(const journal::JournalEvent& event);
    // Events are in journal.db now, for whoever reads it (the room's sync). Emitted on the
    // journal's worker thread.
    void written();
    void availabilityChanged(bool available);
    // journal.pending was written into the database at an open: how many events, and where a file
    // holding lines that are no event was kept aside (empty when none was).
    void pendingTaken(int events, const QString& keptAside);

  private:
    friend class JournalWorker;
    struct Queue {
        mutable std::mutex mutex;
        std::deque<JournalEvent> events;
    };
    void setAvailable(bool available);

    JournalOptions options_;
    Queue queue_;
    std::atomic<bool> available_{true};
    std::atomic<qint64> dropped_{0};
    QThread thread_;
    JournalWorker* worker_;
};

}  // namespace journal
