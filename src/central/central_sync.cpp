#include "central_sync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QVariant>
#include <limits>

#include "store/call_record_file.h"

namespace central {

namespace {

const QString kJoinedMark = QStringLiteral("joined");
const QString kEventsMark = QStringLiteral("journal_upto");
const QString kRecordsMark = QStringLiteral("records_upto");
const QString kJournalFile = QStringLiteral("journal.db");
const QString kCallRecordFile = QStringLiteral("huadan.dat");
constexpr int kEventsPerPoll = 2000;
constexpr int kRecordsPerPoll = 2000;

QString utcText(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

// Call record times are local "yyyy-MM-dd hh:mm:ss"; a field that does not read as one keeps the
// start of the epoch rather than losing the record.
QString recordTime(const QString& text) {
    const QDateTime t =
        QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return utcText(t.isValid() ? t : QDateTime::fromMSecsSinceEpoch(0));
}

QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

}  // namespace

QByteArray missedCallPayload(const missed_calls::MissedCall& call) {
    return compact({{QStringLiteral("port"), call.port},
                    {QStringLiteral("text"), call.text.trimmed()},
                    {QStringLiteral("missed_at"), utcText(call.missedAt)}});
}

QByteArray missedReturnPayload(const missed_calls::MissedCall& call) {
    return compact({{QStringLiteral("port"), call.port},
                    {QStringLiteral("missed_at"), utcText(call.missedAt)},
                    {QStringLiteral("returned_at"), utcText(call.handledAt)}});
}

int applyReturns(missed_calls::MissedCallBook& book, const QVector<ReturnMark>& marks,
                 const QString& thisConsole) {
    int marked = 0;
    for (const ReturnMark& m : marks) {
        if (m.console == thisConsole) continue;
        marked += book.markReturnedElsewhere(m.port, m.missedAt, m.returnedAt.toLocalTime(),
                                             consoleLabel(m.keyboard), kSameCallSeconds);
    }
    return marked;
}

// Lives on the sync thread: everything that touches a file or the server happens here.
class SyncWorker final : public QObject {
  public:
    SyncWorker(CentralSync& owner, CentralSettings settings, SyncOptions options)
        : owner_(owner),
          settings_(std::move(settings)),
          options_(std::move(options)),
          tag_(QStringLiteral("central-%1").arg(reinterpret_cast<quintptr>(this))),
          outbox_(QDir(options_.dataDir).filePath(Outbox::kFileName), tag_ + u'o'),
          server_(settings_, tag_ + u's'),
          // Children, so that they move to the sync thread with the worker.
          poll_(this),
          reconnect_(this),
          catchUp_(this),
          sendMore_(this) {
        poll_.setInterval(options_.pollMs);
        connect(&poll_, &QTimer::timeout, this, [this] { pollAndSend(); });
        reconnect_.setSingleShot(true);
        connect(&reconnect_, &QTimer::timeout, this, [this] { tryConnect(); });
        catchUp_.setInterval(options_.catchUpMs);
        connect(&catchUp_, &QTimer::timeout, this, [this] { lookUpReturns(); });
        sendMore_.setSingleShot(true);
        sendMore_.setInterval(0);
        connect(&sendMore_, &QTimer::timeout, this, [this] { sendSome(); });
    }

    ~SyncWorker() override {
        closeJournal();
        server_.close();
    }

    void start(const QVector<missed_calls::MissedCall>& missedSoFar) {
        if (!outbox_.open()) {
            report(ServerStatus::Failed, QStringLiteral("outbox: ") + outbox_.error());
            return;
        }
        outboxOpen_ = true;
        if (outbox_.mark(kJoinedMark).isEmpty()) backfill(missedSoFar);
        poll_.start();
        tryConnect();
    }

    qint64 syncNow() {
        if (!outboxOpen_) return -1;
        takeNewRows();
        while (connected_ && sendBatch()) {
        }
        return outbox_.size();
    }

  private:
    void report(ServerStatus status, const QString& detail) {
        if (status == reported_ && detail == reportedDetail_) return;
        reported_ = status;
        reportedDetail_ = detail;
        owner_.status_.store(status);
        CentralSync* owner = &owner_;
        QMetaObject::invokeMethod(
            owner, [owner, status, detail] { emit owner->statusChanged(status, detail); },
            Qt::QueuedConnection);
    }

    // The history this console kept before it joined the room, once.
    void backfill(const QVector<missed_calls::MissedCall>& missedSoFar) {
        QVector<OutboxItem> items;
        const qint64 eventsUpTo = journalRows(0, std::numeric_limits<int>::max(), true, items);
        const qint64 records = recordRows(0, true, items);
        for (const auto& call : missedSoFar) {
            if (call.port < 0 || !call.missedAt.isValid()) continue;
            items.push_back({OutboxKind::MissedCall, missedCallPayload(call), true});
            if (call.handled() && call.handledBy.isEmpty())
                items.push_back({OutboxKind::MissedReturn, missedReturnPayload(call), true});
        }
        if (!outbox_.append(items, {{kJoinedMark, QStringLiteral("1")},
                                    {kEventsMark, QString::number(eventsUpTo)},
                                    {kRecordsMark, QString::number(records)}}))
            report(ServerStatus::Failed, QStringLiteral("outbox: ") + outbox_.error());
    }

    bool openJournal() {
        if (QSqlDatabase::contains(tag_ + u'j') && QSqlDatabase::database(tag_ + u'j').isOpen())
            return true;
        const QString path = QDir(options_.dataDir).filePath(kJournalFile);
        if (!QFileInfo::exists(path)) return false;
        QSqlDatabase db = QSqlDatabase::contains(tag_ + u'j')
                              ? QSqlDatabase::database(tag_ + u'j', false)
                              : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), tag_ + u'j');
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=1000"));
        return db.open();
    }

    void closeJournal() {
        if (!QSqlDatabase::contains(tag_ + u'j')) return;
        {
            QSqlDatabase db = QSqlDatabase::database(tag_ + u'j', false);
            db.close();
        }
        QSqlDatabase::removeDatabase(tag_ + u'j');
    }

    // Journal events after row id `after` into items; the last id taken (after, when none).
    qint64 journalRows(qint64 after, int limit, bool backfilled, QVector<OutboxItem>& items) {
        if (!openJournal()) return after;
        QSqlQuery q(QSqlDatabase::database(tag_ + u'j', false));
        q.setForwardOnly(true);
        q.prepare(QStringLiteral(
            "SELECT id, time, kind, port, number, name, detail FROM events WHERE id > ? "
            "ORDER BY id LIMIT ?"));
        q.addBindValue(after);
        q.addBindValue(limit);
        if (!q.exec()) {
            closeJournal();  // a journal moved aside and started anew is opened again next time
            return after;
        }
        qint64 last = after;
        while (q.next()) {
            last = q.value(0).toLongLong();
            const QVariant port = q.value(3);
            items.push_back({OutboxKind::Event,
                             compact({{QStringLiteral("at"), utcText(QDateTime::fromMSecsSinceEpoch(
                                                                 q.value(1).toLongLong()))},
                                      {QStringLiteral("kind"), q.value(2).toInt()},
                                      {QStringLiteral("port"), port.isNull() ? -1 : port.toInt()},
                                      {QStringLiteral("number"), q.value(4).toString()},
                                      {QStringLiteral("name"), q.value(5).toString()},
                                      {QStringLiteral("detail"), q.value(6).toString()}}),
                             backfilled});
        }
        return last;
    }

    qint64 journalMaxId() {
        if (!openJournal()) return -1;
        QSqlQuery q(QSqlDatabase::database(tag_ + u'j', false));
        if (!q.exec(QStringLiteral("SELECT coalesce(max(id), 0) FROM events")) || !q.next()) {
            closeJournal();
            return -1;
        }
        return q.value(0).toLongLong();
    }

    // Whole call records from number `from` on into items; the count of whole records in the file.
    qint64 recordRows(qint64 from, bool backfilled, QVector<OutboxItem>& items) {
        QFile file(QDir(options_.dataDir).filePath(kCallRecordFile));
        if (!file.open(QIODevice::ReadOnly)) return from;
        const qint64 count = file.size() / store::CallRecord::kLength;
        const qint64 last = std::min(count, from + kRecordsPerPoll);
        if (from >= last) return count;
        file.seek(from * store::CallRecord::kLength);
        for (qint64 n = from; n < last; ++n) {
            const store::CallRecord r =
                store::CallRecord::fromBytes(file.read(store::CallRecord::kLength));
            items.push_back({OutboxKind::CallRecord,
                             compact({{QStringLiteral("record_no"), n},
                                      {QStringLiteral("calling"), r.calling.trimmed()},
                                      {QStringLiteral("called"), r.called.trimmed()},
                                      {QStringLiteral("started_at"), recordTime(r.start)},
                                      {QStringLiteral("ended_at"), recordTime(r.end)}}),
                             backfilled});
        }
        return last;
    }

    // New journal rows, new call records and the queued missed calls into the outbox, with the
    // marks of how far each source was taken, in one transaction.
    void takeNewRows() {
        QVector<OutboxItem> items;
        QHash<QString, QString> marks;
        const qint64 eventsMark = outbox_.mark(kEventsMark).toLongLong();
        const qint64 maxId = journalMaxId();
        qint64 eventsFrom = eventsMark;
        // A journal started anew (the old one moved aside) numbers its rows from 1 again.
        if (maxId >= 0 && maxId < eventsMark) eventsFrom = 0;
        if (maxId > eventsFrom || eventsFrom != eventsMark) {
            const qint64 upTo = journalRows(eventsFrom, kEventsPerPoll, false, items);
            marks.insert(kEventsMark, QString::number(upTo));
        }
        const qint64 recordsMark = outbox_.mark(kRecordsMark).toLongLong();
        const qint64 recordsUpTo = recordRows(recordsMark, false, items);
        // Fewer records than taken: months were deleted; what is left was sent already.
        if (recordsUpTo != recordsMark) marks.insert(kRecordsMark, QString::number(recordsUpTo));
        std::deque<OutboxItem> queued;
        {
            std::lock_guard lock(owner_.mutex_);
            queued.swap(owner_.waiting_);
        }
        for (OutboxItem& item : queued) items.push_back(std::move(item));
        if (items.isEmpty() && marks.isEmpty()) return;
        if (!outbox_.append(items, marks)) {
            // The rows are taken again from their sources next time; queued ones wait in memory.
            std::lock_guard lock(owner_.mutex_);
            for (auto it = queued.rbegin(); it != queued.rend(); ++it)
                owner_.waiting_.push_front(std::move(*it));
            report(ServerStatus::Failed, QStringLiteral("outbox: ") + outbox_.error());
        }
    }

    void pollAndSend() {
        takeNewRows();
        if (connected_ && !sendMore_.isActive()) sendSome();
    }

    // One batch now, the next one after the event loop has had its turn.
    void sendSome() {
        if (connected_ && sendBatch()) sendMore_.start();
    }

    // Sends the oldest rows; true when more may wait.
    bool sendBatch() {
        const QVector<OutboxRow> rows = outbox_.oldest(options_.batchRows);
        if (rows.isEmpty()) return false;
        const ServerStatus s = server_.send(rows);
        if (s != ServerStatus::Ok) {
            lost(s);
            return false;
        }
        // Removed only now: a kill before this line sends the rows again, and the server skips
        // them.
        outbox_.removeThrough(rows.last().seq);
        return rows.size() == options_.batchRows;
    }

    void tryConnect() {
        const ServerStatus s = server_.connect();
        if (s != ServerStatus::Ok) {
            lost(s);
            return;
        }
        connected_ = true;
        retryMs_ = options_.retryMs;
        if (QSqlDriver* driver = server_.driver()) {
            driver->subscribeToNotification(RoomServer::kReturnChannel);
            // The connection keeps its driver across reconnects: listen to it once.
            if (listened_ != driver)
                connect(driver, &QSqlDriver::notification, this,
                        [this](const QString&, QSqlDriver::NotificationSource, const QVariant&) {
                            lookUpReturns();
                        });
            listened_ = driver;
        }
        report(ServerStatus::Ok, {});
        catchUp_.start();
        lookUpReturns();
        sendSome();
    }

    void lost(ServerStatus s) {
        connected_ = false;
        catchUp_.stop();
        sendMore_.stop();
        server_.close();
        report(s, server_.lastError());
        if (s == ServerStatus::DriverMissing) return;  // nothing will change until reinstalled
        reconnect_.start(retryMs_);
        retryMs_ = std::min(retryMs_ * 2, options_.maxRetryMs);
    }

    void lookUpReturns() {
        if (!connected_) return;
        ServerStatus s = ServerStatus::Ok;
        const QDateTime since =
            QDateTime::currentDateTimeUtc().addDays(-options_.returnLookBackDays);
        const QVector<ReturnMark> marks = server_.returnsAfter(lastReturnId_, since, &s);
        if (s != ServerStatus::Ok) {
            lost(s);
            return;
        }
        if (marks.isEmpty()) return;
        lastReturnId_ = marks.last().id;
        CentralSync* owner = &owner_;
        QMetaObject::invokeMethod(
            owner, [owner, marks] { emit owner->returnsArrived(marks); }, Qt::QueuedConnection);
    }

    CentralSync& owner_;
    CentralSettings settings_;
    SyncOptions options_;
    QString tag_;
    Outbox outbox_;
    RoomServer server_;
    QTimer poll_;
    QTimer reconnect_;
    QTimer catchUp_;
    QTimer sendMore_;
    QSqlDriver* listened_ = nullptr;
    bool outboxOpen_ = false;
    bool connected_ = false;
    int retryMs_ = 1000;
    qint64 lastReturnId_ = 0;
    ServerStatus reported_ = ServerStatus::Ok;
    QString reportedDetail_ = QStringLiteral("-");
};

CentralSync::CentralSync(CentralSettings settings, SyncOptions options, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), options_(std::move(options)) {
    qRegisterMetaType<central::ServerStatus>();
    qRegisterMetaType<QVector<central::ReturnMark>>();
    thread_.setObjectName(QStringLiteral("central sync"));
}

CentralSync::~CentralSync() {
    if (worker_) {
        SyncWorker* worker = worker_;
        QMetaObject::invokeMethod(
            worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
    }
    thread_.quit();
    thread_.wait();
}

void CentralSync::start(const QVector<missed_calls::MissedCall>& missedCallsSoFar) {
    if (worker_) return;
    worker_ = new SyncWorker(*this, settings_, options_);
    worker_->moveToThread(&thread_);
    thread_.start();
    SyncWorker* worker = worker_;
    QMetaObject::invokeMethod(
        worker, [worker, missedCallsSoFar] { worker->start(missedCallsSoFar); },
        Qt::QueuedConnection);
}

void CentralSync::queue(OutboxItem item) {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(item));
}

void CentralSync::addMissedCall(const missed_calls::MissedCall& call) {
    if (call.port < 0 || !call.missedAt.isValid()) return;
    queue({OutboxKind::MissedCall, missedCallPayload(call), false});
}

void CentralSync::addMissedReturn(const missed_calls::MissedCall& call) {
    if (call.port < 0 || !call.missedAt.isValid() || !call.handled()) return;
    queue({OutboxKind::MissedReturn, missedReturnPayload(call), false});
}

qint64 CentralSync::syncNow() {
    if (!worker_) return -1;
    qint64 left = -1;
    SyncWorker* worker = worker_;
    QMetaObject::invokeMethod(
        worker, [worker, &left] { left = worker->syncNow(); }, Qt::BlockingQueuedConnection);
    return left;
}

}  // namespace central
