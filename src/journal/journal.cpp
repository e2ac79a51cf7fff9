/*
 * Takes events into a queue in memory and has a worker object on its own thread write them to the
 * database in batches. record() adds to the queue under a mutex and wakes the worker when the
 * queue was empty; the worker waits briefly, takes a batch, appends it, and puts it back if the
 * write fails. A retry timer then tries again. Queries, exports and pruning are posted to the same
 * thread once it runs, so they take turns with the writes. At the end, events the database refuses
 * go to a pending file, which the next successful open reads in first.
 */
#include "journal.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTimer>

#include "journal_pending.h"
#include "store/durable_file.h"

namespace journal {

namespace {
// Limits a single append. flushNow() repeats until the queue is empty, so 2500 waiting events go
// as 1000, 1000 and 500.
constexpr int kBatchLimit = 1000;
}

JournalOptions JournalOptions::fromConsoleIni(const QString& dataDir) {
    JournalOptions options;
    options.dataDir = dataDir;
    const QSettings ini(QDir(dataDir).filePath(QStringLiteral("console.ini")),
                        QSettings::IniFormat);
    bool ok = false;
    // Read as text first so that blanks around the number do no harm: " 30 " gives 30.
    const int days = ini.value(QStringLiteral("journal/keepDays")).toString().trimmed().toInt(&ok);
    options.keepDays = ok && days > 0 ? days : kDefaultKeepDays;
    return options;
}

// Lives on the journal's thread and alone touches the database connection.
class JournalWorker final : public QObject {
    Q_OBJECT
  public:
    // The object's address in the second argument keeps it different for any two workers alive at
    // the same time.
    JournalWorker(Journal& owner, const JournalOptions& options)
        : owner_(owner),
          options_(options),
          store_(QDir(options.dataDir).filePath(JournalStore::kFileName),
                 QStringLiteral("journal-%1").arg(reinterpret_cast<quintptr>(this))) {}

    // Runs on the journal's thread, so the timers are created where they fire. Until then the
    // timer pointers are null, and methods that can run without a started thread test for that.
    void startUp() {
        batchTimer_ = new QTimer(this);
        // The delay counts from the first event of a batch. wake() leaves a running timer alone,
        // so a steady stream of events cannot keep postponing the write.
        batchTimer_->setSingleShot(true);
        batchTimer_->setInterval(options_.batchDelayMs);
        connect(batchTimer_, &QTimer::timeout, this, &JournalWorker::flushNow);
        retryTimer_ = new QTimer(this);
        retryTimer_->setSingleShot(true);
        retryTimer_->setInterval(options_.retryIntervalMs);
        connect(retryTimer_, &QTimer::timeout, this, &JournalWorker::retry);
        dailyTimer_ = new QTimer(this);
        dailyTimer_->setSingleShot(true);
        // Started anew after each run, because the time to the next night is worked out from the
        // current clock.
        connect(dailyTimer_, &QTimer::timeout, this, [this] {
            startPruning(options_.now());
            armDailyPrune();
        });
        if (openStore()) startPruning(options_.now());
        armDailyPrune();
        // Events recorded before the thread ran sent no wake call, so the queue is checked once
        // here.
        if (waiting() > 0) batchTimer_->start();
    }

    void shutDown() {
        // The order matters: a failed flush leaves its events in the queue for saveWaiting(), and
        // may start the retry timer, so the timers are deleted last.
        flushNow();
        // What the file could not take goes to the pending file for the next start.
        saveWaiting();
        store_.close();
        // Timers belong to this thread and go with it.
        delete batchTimer_;
        delete retryTimer_;
        delete dailyTimer_;
        batchTimer_ = retryTimer_ = dailyTimer_ = nullptr;
    }

    // A new event waits: write it with whatever joins it in the next moment.
    void wake() {
        // A running batch timer will take this event too.
        if (!batchTimer_ || batchTimer_->isActive()) return;
        if (!store_.isOpen() && retryTimer_->isActive()) return;  // the retry will take it
        batchTimer_->start();
    }

    void flushNow() {
        // This flush takes all that the timer was waiting for.
        if (batchTimer_) batchTimer_->stop();
        // A journal.db renamed or deleted while in use would take events nobody sees again.
        if (store_.isOpen() && !store_.stillAtPath()) store_.close();
        // A failed open leaves the queue untouched and has already armed the retry timer through
        // fail().
        if (!store_.isOpen() && !openStore()) return;
        // wrote becomes true after the first appended batch, so a flush that finds the queue empty
        // does not emit written().
        for (bool wrote = false;; wrote = true) {
            QVector<JournalEvent> batch = takeBatch();
            if (batch.isEmpty()) {
                if (wrote) emit owner_.written();
                return;
            }
            StoreStatus status = store_.append(batch);
            // A damaged file is moved away and the same batch is tried once more in the new one.
            // If that fails too, it is handled like any other failed write.
            if (status == StoreStatus::Corrupt && store_.moveAsideAndRestart() == StoreStatus::Ok)
                status = store_.append(batch);
            if (status != StoreStatus::Ok) {
                // The batch has already left the queue, so returning without this step would lose
                // it.
                putBack(std::move(batch));
                store_.close();
                fail();
                return;
            }
        }
    }

    int pruneAll(const QDateTime& now) {
        if (!store_.isOpen() && !openStore()) return 0;
        int total = 0;
        const QDateTime before = now.addDays(-options_.keepDays);
        // n starts as a full step so that the loop is entered. With 1200 old rows and a step of
        // 500, the passes delete 500, 500 and 200, and the short one ends the loop.
        for (int n = options_.pruneStep; n == options_.pruneStep;) {
            n = store_.prune(before, options_.pruneStep);
            if (n > 0) total += n;
        }
        return total;
    }

    QVector<JournalEvent> runQuery(const JournalFilter& filter, bool* ok) {
        // The result of opening is not needed here: the query runs either way and its own status
        // decides ok.
        if (!store_.isOpen()) openStore();
        StoreStatus status = StoreStatus::Ok;
        QVector<JournalEvent> rows = store_.query(filter, &status);
        if (ok) *ok = status == StoreStatus::Ok;
        return rows;
    }

    // Tries the file once more, then appends what still waits to journal.pending; returns how
    // many events could be kept nowhere.
    int secureForExit() {
        if (waiting() == 0) return 0;
        flushNow();
        return saveWaiting();
    }

    QString path() const { return store_.path(); }
    QString movedAside() const { return store_.movedAside(); }

  private:
    int waiting() const {
        std::lock_guard lock(owner_.queue_.mutex);
        return static_cast<int>(owner_.queue_.events.size());
    }

    // Events are moved out under the lock and written after it is released, so record() never
    // waits for the disk. Until the write succeeds, the batch is the only place that holds them.
    QVector<JournalEvent> takeBatch() {
        std::lock_guard lock(owner_.queue_.mutex);
        auto& events = owner_.queue_.events;
        const int n = std::min<int>(kBatchLimit, static_cast<int>(events.size()));
        QVector<JournalEvent> batch;
        batch.reserve(n);
        for (int i = 0; i < n; ++i) {
            batch.push_back(std::move(events.front()));
            events.pop_front();
        }
        return batch;
    }

    void putBack(QVector<JournalEvent> batch) {
        std::lock_guard lock(owner_.queue_.mutex);
        auto& events = owner_.queue_.events;
        // Goes backwards because each event is pushed to the front: 3, 2, 1 ahead of a waiting 4
        // gives 1, 2, 3, 4 again.
        for (auto it = batch.rbegin(); it != batch.rend(); ++it) events.push_front(std::move(*it));
        // New events may have arrived during the write. With a bound of 20000, 19500 queued and
        // 1000 put back, the oldest 500 are dropped and counted.
        while (static_cast<int>(events.size()) > options_.memoryBound) {
            events.pop_front();
            ++owner_.dropped_;
        }
    }

    bool openStore() {
        if (store_.open() != StoreStatus::Ok) {
            fail();
            return false;
        }
        owner_.setAvailable(true);
        // Done at every successful open and before the caller writes from the queue, which keeps
        // the older events ahead. If it fails, the store still counts as open.
        takePendingFile();
        return true;
    }

    QString pendingPath() const { return QDir(options_.dataDir).filePath(kPendingFileName); }

    int saveWaiting() {
        QVector<JournalEvent> all;
        {
            // The lock covers only the emptying of the queue; the file is written without it.
            std::lock_guard lock(owner_.queue_.mutex);
            auto& events = owner_.queue_.events;
            all.reserve(static_cast<int>(events.size()));
            for (auto& e : events) all.push_back(std::move(e));
            events.clear();
        }
        if (all.isEmpty()) return 0;
        QByteArray bytes;
        for (const JournalEvent& e : all) bytes += pendingLine(e);
        if (store::appendDurably(pendingPath(), bytes)) {
            // Syncing the directory as well makes the entry of a newly created file durable, not
            // just its contents.
            store::syncDirectory(options_.dataDir);
            return 0;
        }
        // Counted before the move, which leaves the list empty.
        const int lost = static_cast<int>(all.size());
        putBack(std::move(all));
        return lost;
    }

    // Events saved at an earlier exit are older than anything queued now: they go in first.
    void takePendingFile() {
        QFile file(pendingPath());
        if (!file.exists() || !file.open(QIODevice::ReadOnly)) return;
        const PendingEvents read = readPendingEvents(file.readAll());
        file.close();
        if (store_.append(read.events) != StoreStatus::Ok) return;  // tried again at the next open
        QString keptAside;
        if (read.unreadableLines > 0)
            keptAside = store::moveAsideDamaged(
                pendingPath(),
                QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
        // Once its events are in the database the file must leave this place, or the next open
        // would append them a second time.
        if (keptAside.isEmpty()) QFile::remove(pendingPath());
        store::syncDirectory(options_.dataDir);
        const int count = static_cast<int>(read.events.size());
        // Posted to the owner's thread, so the signal is not emitted from the worker.
        QMetaObject::invokeMethod(
            &owner_, [o = &owner_, count, keptAside] { emit o->pendingTaken(count, keptAside); },
            Qt::QueuedConnection);
    }

    void fail() {
        owner_.setAvailable(false);
        // The timer fires once, so each failure arms it again. Without startUp() there is no timer
        // and nothing is retried.
        if (retryTimer_ && !retryTimer_->isActive()) retryTimer_->start();
    }

    void retry() {
        // A failed open or flush goes through fail(), which sets up the next attempt, so no loop
        // is needed here.
        if (store_.isOpen() || openStore()) flushNow();
    }

    // Old events go in small steps, each its own event of this thread, so that writes and queries
    // are never held up for long.
    void startPruning(const QDateTime& now) {
        if (!store_.isOpen()) return;
        // The limit is fixed once for the whole pass and handed from step to step.
        const QDateTime before = now.addDays(-options_.keepDays);
        QTimer::singleShot(0, this, [this, before] { pruneStep(before); });
    }

    void pruneStep(const QDateTime& before) {
        // A full step means more old rows may remain; a smaller count ends the pass.
        if (store_.prune(before, options_.pruneStep) == options_.pruneStep)
            QTimer::singleShot(0, this, [this, before] { pruneStep(before); });
    }

    void armDailyPrune() {
        const QDateTime now = options_.now();
        // Always five past midnight of the following day: at 23:50 that is 15 minutes away, at
        // 00:02 it is 24 hours and 3 minutes. The one-second minimum keeps the timer from firing
        // in a tight loop.
        const QDateTime next(now.date().addDays(1), QTime(0, 5));
        dailyTimer_->start(static_cast<int>(std::max<qint64>(1000, now.msecsTo(next))));
    }

    Journal& owner_;
    JournalOptions options_;
    JournalStore store_;
    QTimer* batchTimer_ = nullptr;
    QTimer* retryTimer_ = nullptr;
    QTimer* dailyTimer_ = nullptr;
};

Journal::Journal(JournalOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)), worker_(new JournalWorker(*this, options_)) {
    // Qt needs the type registered to carry an event through a queued signal connection.
    qRegisterMetaType<journal::JournalEvent>();
    thread_.setObjectName(QStringLiteral("journal"));
    // Qt moves only objects without a parent to another thread, so the worker has none and is
    // deleted by hand in the destructor.
    worker_->moveToThread(&thread_);
}

Journal::~Journal() {
    // Ended before the worker started: what waits is still written.
    if (!thread_.isRunning() && waiting() > 0) start();
    if (thread_.isRunning()) {
        // Blocks until the worker has written and closed everything on its own thread. Only then
        // is the thread ended, and the worker is deleted once nothing can run in it.
        QMetaObject::invokeMethod(
            worker_, [w = worker_] { w->shutDown(); }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    } else {
        worker_->secureForExit();
    }
    delete worker_;
}

void Journal::start() {
    if (thread_.isRunning()) return;
    thread_.start(QThread::LowPriority);
    // Calls posted to the worker run in order, so startUp() comes before any wake or query posted
    // after start() returns.
    QMetaObject::invokeMethod(
        worker_, [w = worker_] { w->startUp(); }, Qt::QueuedConnection);
}

void Journal::record(const JournalEvent& event) {
    bool first = false;
    {
        std::lock_guard lock(queue_.mutex);
        // Only the step from empty to not empty needs a wake call. While events already wait, an
        // earlier wake, a timer or a running flush takes the new one along.
        first = queue_.events.empty();
        queue_.events.push_back(event);
        if (static_cast<int>(queue_.events.size()) > options_.memoryBound) {
            queue_.events.pop_front();
            ++dropped_;
        }
    }
    if (first && thread_.isRunning())
        QMetaObject::invokeMethod(
            worker_, [w = worker_] { w->wake(); }, Qt::QueuedConnection);
    // Emitted after the lock is released, so a directly connected slot may call waiting() or
    // record() without a deadlock.
    emit recorded(event);
}

int Journal::secureForExit() {
    if (!thread_.isRunning()) return worker_->secureForExit();
    int lost = 0;
    // The local variable can be captured by reference because this call waits for the worker. For
    // the same reason it must not be made from the worker's own thread, where it would deadlock.
    QMetaObject::invokeMethod(
        worker_, [&] { lost = worker_->secureForExit(); }, Qt::BlockingQueuedConnection);
    return lost;
}

int Journal::waiting() const {
    std::lock_guard lock(queue_.mutex);
    return static_cast<int>(queue_.events.size());
}

// Built from the options, so it needs neither the worker nor a running thread.
QString Journal::path() const { return QDir(options_.dataDir).filePath(JournalStore::kFileName); }

QString Journal::movedAside() const {
    QString aside;
    if (!thread_.isRunning()) return worker_->movedAside();
    QMetaObject::invokeMethod(
        worker_, [&] { aside = worker_->movedAside(); }, Qt::BlockingQueuedConnection);
    return aside;
}

void Journal::flush() {
    // Without a running thread nothing is written and the events stay queued.
    if (!thread_.isRunning()) return;
    QMetaObject::invokeMethod(
        worker_, [w = worker_] { w->flushNow(); }, Qt::BlockingQueuedConnection);
}

int Journal::pruneNow(const QDateTime& now) {
    int deleted = 0;
    if (!thread_.isRunning()) return 0;
    QMetaObject::invokeMethod(
        worker_, [&] { deleted = worker_->pruneAll(now); }, Qt::BlockingQueuedConnection);
    return deleted;
}

void Journal::query(const JournalFilter& filter,
                    std::function<void(const QVector<JournalEvent>&, bool)> done) {
    if (!thread_.isRunning()) {
        // Without a running thread done() is called at once, before query() returns; otherwise it
        // is called later through the event loop.
        done({}, false);
        return;
    }
    QMetaObject::invokeMethod(
        worker_,
        [this, filter, done = std::move(done)] {
            // What was recorded before the question is part of the answer.
            worker_->flushNow();
            bool ok = false;
            QVector<JournalEvent> rows = worker_->runQuery(filter, &ok);
            // Using this object as context brings the answer back to its thread, and Qt discards
            // the call if the object is destroyed first.
            QMetaObject::invokeMethod(
                this, [done, rows = std::move(rows), ok] { done(rows, ok); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void Journal::exportRows(const JournalFilter& filter, const QString& path, CsvEncoding encoding,
                         std::function<void(ExportResult, int)> done) {
    if (!thread_.isRunning()) {
        done(ExportResult::JournalUnavailable, 0);
        return;
    }
    QMetaObject::invokeMethod(
        worker_,
        [this, filter, path, encoding, done = std::move(done)] {
            // Events of the last moment go to disk before the file is read.
            worker_->flushNow();
            bool ok = false;
            const QVector<JournalEvent> rows = worker_->runQuery(filter, &ok);
            const ExportResult result =
                ok ? exportJournalCsv(rows, path, encoding) : ExportResult::JournalUnavailable;
            const int count = static_cast<int>(rows.size());
            QMetaObject::invokeMethod(
                this, [done, result, count] { done(result, count); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

QVector<JournalEvent> Journal::queryNow(const JournalFilter& filter, bool* ok) {
    QVector<JournalEvent> rows;
    // Stays false when the thread is not running, so the caller can tell an empty journal from one
    // that could not be asked.
    bool answered = false;
    if (thread_.isRunning())
        QMetaObject::invokeMethod(
            worker_,
            [&] {
                worker_->flushNow();
                rows = worker_->runQuery(filter, &answered);
            },
            Qt::BlockingQueuedConnection);
    if (ok) *ok = answered;
    return rows;
}

void Journal::setAvailable(bool available) {
    // exchange() returns the old value, so repeated failures during retries announce the loss only
    // once. The flag starts as true, so a first open that succeeds emits nothing.
    if (available_.exchange(available) == available) return;
    // Announced on the journal's own thread, whichever thread noticed.
    QMetaObject::invokeMethod(
        this, [this, available] { emit availabilityChanged(available); }, Qt::QueuedConnection);
}

}  // namespace journal

#include "journal.moc"
