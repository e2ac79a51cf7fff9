#include "central_sync.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTimer>
#include <QUuid>
#include <QVariant>
#include <cstdio>
#include <future>
#include <limits>

#include "store/call_record_file.h"

namespace central {

namespace {

const QString kJoinedMark = QStringLiteral("joined");
const QString kEventsMark = QStringLiteral("journal_upto");
const QString kRecordsMark = QStringLiteral("records_upto");
// The newest missed call, and the newest call returned here, that the outbox took (ms).
const QString kMissedMark = QStringLiteral("missed_upto");
const QString kReturnsMark = QStringLiteral("returns_upto");
// This data directory's identity in the room, where it was made, and every identity it has had.
const QString kIdentityMark = QStringLiteral("identity");
const QString kIdentityMachineMark = QStringLiteral("identity_machine");
const QString kIdentityDirMark = QStringLiteral("identity_dir");
const QString kIdentitiesMark = QStringLiteral("identities");
const QString kJournalFile = QStringLiteral("journal.db");
const QString kCallRecordFile = QStringLiteral("huadan.dat");
constexpr int kEventsPerPoll = 2000;
constexpr int kRecordsPerPoll = 2000;
// Sent rows older than the resend window are forgotten this often.
constexpr int kForgetEveryMs = 60000;
// Of the time finish() is given, this much is kept for stopping the threads.
constexpr int kStopReserveMs = 400;

QString utcText(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

// Call record times are local "yyyy-MM-dd hh:mm:ss"; a field that does not read as one keeps the
// start of the epoch rather than losing the record.
QString recordTime(const QString& text) {
    const QDateTime t =
        QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return utcText(t.isValid() ? t : QDateTime::fromMSecsSinceEpoch(0));
}

// Every text of the object as the server can store it.
QByteArray compact(QJsonObject object) {
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.value().isString()) it.value() = serverText(it.value().toString());
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString newIdentity() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The identity the room's server gave rows sent before consoles had identities of their own.
QString identityFromName(const QString& console) {
    const QByteArray hex =
        QCryptographicHash::hash(QStringLiteral("console:").append(console).toUtf8(),
                                 QCryptographicHash::Md5)
            .toHex();
    return QUuid::fromString(QStringLiteral("%1-%2-%3-%4-%5")
                                 .arg(QString::fromLatin1(hex.mid(0, 8)),
                                      QString::fromLatin1(hex.mid(8, 4)),
                                      QString::fromLatin1(hex.mid(12, 4)),
                                      QString::fromLatin1(hex.mid(16, 4)),
                                      QString::fromLatin1(hex.mid(20, 12))))
        .toString(QUuid::WithoutBraces);
}

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// Runs work on the worker's thread and waits at most `ms` for it; false when it did not finish in
// time (the work still runs later, so it must only touch what it owns).
bool runOn(QObject* worker, std::function<void()> work, int ms) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    QMetaObject::invokeMethod(
        worker,
        [work = std::move(work), done] {
            work();
            done->set_value();
        },
        Qt::QueuedConnection);
    return finished.wait_for(std::chrono::milliseconds(std::max(ms, 0))) ==
           std::future_status::ready;
}

}  // namespace

QString serverText(const QString& text) {
    if (!text.contains(QChar(0))) return text;
    QString clean = text;
    clean.remove(QChar(0));
    return clean;
}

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

namespace {

// A missed call and a return on their way to the outbox, each moving its mark once taken.
QueuedItem missedCallItem(const missed_calls::MissedCall& call) {
    return {{OutboxKind::MissedCall, missedCallPayload(call), false},
            kMissedMark,
            call.missedAt.toMSecsSinceEpoch()};
}
QueuedItem missedReturnItem(const missed_calls::MissedCall& call) {
    return {{OutboxKind::MissedReturn, missedReturnPayload(call), false},
            kReturnsMark,
            call.handledAt.toMSecsSinceEpoch()};
}

}  // namespace

int applyReturns(missed_calls::MissedCallBook& book, const QVector<ReturnMark>& marks) {
    int marked = 0;
    for (const ReturnMark& m : marks)
        marked += book.markReturnedElsewhere(m.port, m.missedAt, m.returnedAt.toLocalTime(),
                                             consoleLabel(m.keyboard), kSameCallSeconds);
    return marked;
}

// Lives on the intake thread: reads the local sources into the outbox. Never touches the network.
class IntakeWorker final : public QObject {
  public:
    IntakeWorker(CentralSync& owner, SyncOptions options)
        : owner_(owner),
          options_(std::move(options)),
          tag_(QStringLiteral("central-in-%1").arg(reinterpret_cast<quintptr>(this))),
          outbox_(QDir(options_.dataDir).filePath(Outbox::kFileName), tag_ + u'o'),
          poll_(this),
          soon_(this) {
        poll_.setInterval(options_.pollMs);
        connect(&poll_, &QTimer::timeout, this, [this] { takeNewRows(); });
        soon_.setSingleShot(true);
        soon_.setInterval(options_.wordDelayMs);
        connect(&soon_, &QTimer::timeout, this, [this] { takeNewRows(); });
    }

    ~IntakeWorker() override { closeJournal(); }

    bool start(const QVector<missed_calls::MissedCall>& missedSoFar) {
        if (!outbox_.open()) {
            reportOutbox(OutboxState::CannotOpen, outbox_.error());
            return false;
        }
        outboxOpen_ = true;
        settleIdentity();
        if (outbox_.mark(kJoinedMark).isEmpty())
            backfill(missedSoFar);
        else
            takeAgain(missedSoFar);
        poll_.start();
        takeNewRows();
        return true;
    }

    void wake() {
        if (outboxOpen_ && !soon_.isActive()) soon_.start();
    }

    // New journal rows, new call records and the queued missed calls into the outbox, with the
    // marks of how far each source was taken, in one transaction.
    void takeNewRows() {
        if (!outboxOpen_) return;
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
        std::deque<QueuedItem> queued;
        {
            std::lock_guard lock(owner_.mutex_);
            queued.swap(owner_.waiting_);
        }
        for (const QueuedItem& q : queued) {
            items.push_back(q.item);
            if (!q.mark.isEmpty() && q.markMs > marks.value(q.mark, outbox_.mark(q.mark)).toLongLong())
                marks.insert(q.mark, QString::number(q.markMs));
        }
        if (items.isEmpty() && marks.isEmpty()) return;
        if (!outbox_.append(items, marks)) {
            // The rows are taken again from their sources next time; queued ones wait in memory
            // (and, should the console be killed meanwhile, are found again in missed_calls.jsonl
            // at the next start).
            std::lock_guard lock(owner_.mutex_);
            for (auto it = queued.rbegin(); it != queued.rend(); ++it)
                owner_.waiting_.push_front(std::move(*it));
            reportOutbox(OutboxState::CannotWrite, outbox_.error());
            return;
        }
        reportOutbox(OutboxState::Ok, {});
        if (!items.isEmpty()) owner_.rowsTaken();
        // More than one read takes: go on at once.
        if (items.size() >= kEventsPerPoll) wake();
    }

    qint64 size() { return outboxOpen_ ? outbox_.size() : -1; }

  private:
    void reportOutbox(OutboxState state, const QString& detail) {
        if (state == reportedState_) return;
        reportedState_ = state;
        owner_.outboxState_.store(state);
        CentralSync* owner = &owner_;
        QMetaObject::invokeMethod(
            owner, [owner, state, detail] { emit owner->outboxStateChanged(state, detail); },
            Qt::QueuedConnection);
    }

    // This data directory's identity: made once, and made anew when the directory turns up on
    // another machine or at another place (a copy), so that the copy and the original never
    // present the same one.
    void settleIdentity() {
        const QString machine = options_.machineId.isEmpty()
                                    ? QString::fromLatin1(QSysInfo::machineUniqueId())
                                    : options_.machineId;
        const QString dir = options_.placeId.isEmpty()
                                ? QFileInfo(options_.dataDir).canonicalFilePath()
                                : options_.placeId;
        QString identity = outbox_.mark(kIdentityMark);
        QStringList identities =
            outbox_.mark(kIdentitiesMark).split(u',', Qt::SkipEmptyParts);
        const QString boundMachine = outbox_.mark(kIdentityMachineMark);
        const QString boundDir = outbox_.mark(kIdentityDirMark);
        const bool copied = !identity.isEmpty() && !boundMachine.isEmpty() &&
                            (boundMachine != machine || boundDir != dir);
        if (identity.isEmpty() || copied) {
            identity = newIdentity();
            identities << identity;
            if (copied) {
                CentralSync* owner = &owner_;
                QMetaObject::invokeMethod(
                    owner,
                    [owner] {
                        emit owner->notice(
                            QStringLiteral("数据目录来自另一台电脑或另一位置，本台在中心数据库使用新标识"),
                            {});
                    },
                    Qt::QueuedConnection);
            }
        }
        if (!outbox_.append({}, {{kIdentityMark, identity},
                                 {kIdentitiesMark, identities.join(u',')},
                                 {kIdentityMachineMark, machine},
                                 {kIdentityDirMark, dir}}))
            reportOutbox(OutboxState::CannotWrite, outbox_.error());
        owner_.setIdentity(identity);
    }

    // The history this console kept before it joined the room, once.
    void backfill(const QVector<missed_calls::MissedCall>& missedSoFar) {
        QVector<OutboxItem> items;
        const qint64 eventsUpTo = journalRows(0, std::numeric_limits<int>::max(), true, items);
        const qint64 records = recordRows(0, true, items, std::numeric_limits<qint64>::max());
        qint64 missedUpTo = 0;
        qint64 returnsUpTo = 0;
        for (const auto& call : missedSoFar) {
            if (call.port < 0 || !call.missedAt.isValid()) continue;
            items.push_back({OutboxKind::MissedCall, missedCallPayload(call), true});
            missedUpTo = std::max(missedUpTo, call.missedAt.toMSecsSinceEpoch());
            if (call.handled() && call.handledBy.isEmpty()) {
                items.push_back({OutboxKind::MissedReturn, missedReturnPayload(call), true});
                returnsUpTo = std::max(returnsUpTo, call.handledAt.toMSecsSinceEpoch());
            }
        }
        if (!outbox_.append(items, {{kJoinedMark, QStringLiteral("1")},
                                    {kEventsMark, QString::number(eventsUpTo)},
                                    {kRecordsMark, QString::number(records)},
                                    {kMissedMark, QString::number(missedUpTo)},
                                    {kReturnsMark, QString::number(returnsUpTo)}}))
            reportOutbox(OutboxState::CannotWrite, outbox_.error());
    }

    // Missed calls and returns newer than the outbox took: queued in memory when the console
    // ended without warning.
    void takeAgain(const QVector<missed_calls::MissedCall>& missedSoFar) {
        const QString missedMark = outbox_.mark(kMissedMark);
        const QString returnsMark = outbox_.mark(kReturnsMark);
        qint64 newestMissed = 0;
        qint64 newestReturn = 0;
        for (const auto& call : missedSoFar) {
            if (call.port < 0 || !call.missedAt.isValid()) continue;
            newestMissed = std::max(newestMissed, call.missedAt.toMSecsSinceEpoch());
            if (call.handled() && call.handledBy.isEmpty())
                newestReturn = std::max(newestReturn, call.handledAt.toMSecsSinceEpoch());
        }
        // An outbox of a version that kept no such marks: everything listed went through it.
        if (missedMark.isEmpty() || returnsMark.isEmpty()) {
            outbox_.append({}, {{kMissedMark, QString::number(newestMissed)},
                                {kReturnsMark, QString::number(newestReturn)}});
            return;
        }
        for (const auto& call : missedSoFar) {
            if (call.port < 0 || !call.missedAt.isValid()) continue;
            if (call.missedAt.toMSecsSinceEpoch() > missedMark.toLongLong())
                owner_.queue(missedCallItem(call));
            if (call.handled() && call.handledBy.isEmpty() &&
                call.handledAt.toMSecsSinceEpoch() > returnsMark.toLongLong())
                owner_.queue(missedReturnItem(call));
        }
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

    // Whole call records from number `from` on into items; the count of whole records taken up
    // to (the count in the file when all were taken).
    qint64 recordRows(qint64 from, bool backfilled, QVector<OutboxItem>& items,
                      qint64 limit = kRecordsPerPoll) {
        QFile file(QDir(options_.dataDir).filePath(kCallRecordFile));
        if (!file.open(QIODevice::ReadOnly)) return from;
        const qint64 count = file.size() / store::CallRecord::kLength;
        const qint64 last = std::min(count, from + std::min(limit, count));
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

    CentralSync& owner_;
    SyncOptions options_;
    QString tag_;
    Outbox outbox_;
    QTimer poll_;
    QTimer soon_;
    bool outboxOpen_ = false;
    OutboxState reportedState_ = OutboxState::Ok;
};

// Lives on the sending thread: everything that talks to the server happens here, each statement
// under the guard's time limit.
class SendWorker final : public QObject {
  public:
    SendWorker(CentralSync& owner, CentralSettings settings, SyncOptions options,
               StatementGuard& guard)
        : owner_(owner),
          settings_(std::move(settings)),
          options_(std::move(options)),
          tag_(QStringLiteral("central-out-%1").arg(reinterpret_cast<quintptr>(this))),
          outbox_(QDir(options_.dataDir).filePath(Outbox::kFileName), tag_ + u'o'),
          // Tells this run's connections from another console's on the server.
          server_(settings_, tag_ + u's',
                  QStringLiteral("dispatch-console-") +
                      QUuid::createUuid().toString(QUuid::Id128).left(12),
                  guard),
          reconnect_(this),
          catchUp_(this),
          sendMore_(this),
          forget_(this) {
        reconnect_.setSingleShot(true);
        connect(&reconnect_, &QTimer::timeout, this, [this] { tryConnect(); });
        catchUp_.setInterval(options_.catchUpMs);
        connect(&catchUp_, &QTimer::timeout, this, [this] { lookUpReturns(); });
        sendMore_.setSingleShot(true);
        sendMore_.setInterval(0);
        connect(&sendMore_, &QTimer::timeout, this, [this] { sendSome(); });
        forget_.setInterval(kForgetEveryMs);
        connect(&forget_, &QTimer::timeout, this, [this] { forgetOldRows(); });
    }

    ~SendWorker() override { server_.close(); }

    void start() {
        untranslatedServerMessages();
        if (!outbox_.open()) {
            report(ServerStatus::Failed, QStringLiteral("outbox: ") + outbox_.error());
            return;
        }
        outboxOpen_ = true;
        // Made by the intake before this thread starts (kept in the outbox when the disk allowed).
        identity_ = owner_.identity();
        if (identity_.isEmpty()) identity_ = outbox_.mark(kIdentityMark);
        ownIdentities_ = outbox_.mark(kIdentitiesMark).split(u',', Qt::SkipEmptyParts);
        if (!ownIdentities_.contains(identity_)) ownIdentities_ << identity_;
        nameIdentity_ = identityFromName(settings_.console);
        forget_.start();
        tryConnect();
    }

    // The intake took rows.
    void rowsWaiting() {
        if (connected_ && !sendMore_.isActive()) sendMore_.start();
    }

    qint64 sendAll(const QDeadlineTimer& until) {
        if (!outboxOpen_) return -1;
        while (connected_ && !until.hasExpired() && sendBatch()) {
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

    void tell(const QString& text, const QString& detail) {
        CentralSync* owner = &owner_;
        QMetaObject::invokeMethod(
            owner, [owner, text, detail] { emit owner->notice(text, detail); },
            Qt::QueuedConnection);
    }

    // One batch now, the next one after the event loop has had its turn.
    void sendSome() {
        if (connected_ && sendBatch()) sendMore_.start();
    }

    // Sends the oldest rows not sent yet; true when more may wait.
    bool sendBatch() {
        const QVector<OutboxRow> rows = outbox_.unsent(options_.batchRows);
        if (rows.isEmpty()) return false;
        if (!sendRows(rows)) return false;
        return rows.size() == options_.batchRows;
    }

    // Sends the rows; a batch the server refuses as data is halved until the row it refuses is
    // found and set aside, so that the others go through. False when the connection is gone.
    bool sendRows(const QVector<OutboxRow>& rows) {
        if (identity_.isEmpty()) {
            lost(ServerStatus::Failed);
            return false;
        }
        const SendResult result = server_.send(rows, identity_);
        if (result.status == ServerStatus::DataRefused) {
            if (rows.size() > 1) {
                const qsizetype half = rows.size() / 2;
                return sendRows(rows.first(half)) && sendRows(rows.sliced(half));
            }
            setAside(rows.first(), server_.lastError());
            return true;
        }
        if (result.status != ServerStatus::Ok) {
            lost(result.status);
            return false;
        }
        // Kept as sent for the resend window: a kill before this line sends the rows again, and
        // the server skips them.
        outbox_.markSent(rows.last().seq, identity_, nowMs());
        if (!result.collided.isEmpty()) {
            // Another console sent rows under this identity: this one takes a new one, and the
            // rows the server did not take go out again under it.
            takeNewIdentity(QStringLiteral("另一台调度台在中心数据库使用了与本台相同的标识，本台已改用新标识"));
            outbox_.sendAgainUnder(result.collided);
            sendMore_.start();
        }
        return true;
    }

    // Said once, and again at most once a minute while more rows are refused, with the count.
    void setAside(const OutboxRow& row, const QString& reason) {
        if (!outbox_.setAside(row, reason, nowMs())) return;
        ++setAsideSinceTold_;
        if (lastToldSetAside_.isValid() && !lastToldSetAside_.hasExpired(60000)) return;
        lastToldSetAside_.start();
        tell(QStringLiteral("中心数据库拒收%1条记录（共%2条），已留在本机")
                 .arg(setAsideSinceTold_)
                 .arg(outbox_.setAsideCount()),
             reason);
        setAsideSinceTold_ = 0;
    }

    void takeNewIdentity(const QString& why) {
        identity_ = newIdentity();
        ownIdentities_ << identity_;
        outbox_.append({}, {{kIdentityMark, identity_},
                            {kIdentitiesMark, ownIdentities_.join(u',')}});
        owner_.setIdentity(identity_);
        tell(why, identity_);
    }

    // Holds this console's identity on the server for the connection's life. Held by another
    // live console: that is a copy of this data directory, and this one takes a new identity
    // before it sends anything. Held by an earlier connection of this run that the server has
    // not dropped yet (a cut): that one is ended.
    bool claimIdentity() {
        for (int attempt = 0; attempt < 20; ++attempt) {
            switch (server_.claimIdentity(identity_)) {
                case IdentityClaim::Claimed:
                    return true;
                case IdentityClaim::HeldByAnother:
                    takeNewIdentity(
                        QStringLiteral("另一台调度台正以本台的标识连着中心数据库（数据目录被复制？），本台已改用新标识"));
                    continue;
                case IdentityClaim::HeldByEarlierConnection:
                    server_.endEarlierConnection(identity_);
                    QThread::msleep(100);
                    continue;
                case IdentityClaim::Failed:
                    return false;
            }
        }
        return false;
    }

    void tryConnect() {
        ServerStatus s = server_.connect();
        if (s == ServerStatus::Ok && !claimIdentity()) s = ServerStatus::Unreachable;
        if (s != ServerStatus::Ok) {
            lost(s);
            return;
        }
        connected_ = true;
        retryMs_ = options_.retryMs;
        // The server may lack what the last one took (a standby promoted): the rows of the last
        // minutes go again, and the server skips those it has.
        outbox_.sendAgainSince(nowMs() - qint64(options_.resendMinutes) * 60000);
        if (lastReceivedAt_.isValid())
            readReturnsSince_ = lastReceivedAt_.addSecs(-qint64(options_.resendMinutes) * 60);
        if (QSqlDriver* driver = server_.driver()) {
            if (!server_.listen(RoomServer::kReturnChannel)) {
                lost(ServerStatus::Unreachable);
                return;
            }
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
        const QVector<ReturnMark> marks =
            server_.returnsAfter(lastReturnId_, since, readReturnsSince_, &s);
        if (s != ServerStatus::Ok) {
            lost(s);
            return;
        }
        readReturnsSince_ = {};
        QVector<ReturnMark> others;
        for (const ReturnMark& m : marks) {
            lastReturnId_ = std::max(lastReturnId_, m.id);
            if (!lastReceivedAt_.isValid() || m.receivedAt > lastReceivedAt_)
                lastReceivedAt_ = m.receivedAt;
            if (!ownIdentities_.contains(m.consoleId) && m.consoleId != nameIdentity_)
                others.push_back(m);
        }
        if (others.isEmpty()) return;
        CentralSync* owner = &owner_;
        QMetaObject::invokeMethod(
            owner, [owner, others] { emit owner->returnsArrived(others); }, Qt::QueuedConnection);
    }

    void forgetOldRows() {
        outbox_.forgetSentBefore(nowMs() - qint64(options_.resendMinutes) * 60000);
    }

    CentralSync& owner_;
    CentralSettings settings_;
    SyncOptions options_;
    QString tag_;
    Outbox outbox_;
    RoomServer server_;
    QTimer reconnect_;
    QTimer catchUp_;
    QTimer sendMore_;
    QTimer forget_;
    QSqlDriver* listened_ = nullptr;
    QString identity_;
    QStringList ownIdentities_;
    // Rows sent before consoles had identities carry one made from the console's name.
    QString nameIdentity_;
    bool outboxOpen_ = false;
    bool connected_ = false;
    int retryMs_ = 1000;
    qint64 lastReturnId_ = 0;
    QDateTime lastReceivedAt_;
    QDateTime readReturnsSince_;
    QElapsedTimer lastToldSetAside_;
    int setAsideSinceTold_ = 0;
    ServerStatus reported_ = ServerStatus::Ok;
    QString reportedDetail_ = QStringLiteral("-");
};

CentralSync::CentralSync(CentralSettings settings, SyncOptions options, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), options_(std::move(options)) {
    qRegisterMetaType<central::ServerStatus>();
    qRegisterMetaType<central::OutboxState>();
    qRegisterMetaType<QVector<central::ReturnMark>>();
}

CentralSync::~CentralSync() {
    // The program itself calls finish() and leaves this object alone when it returns false; here
    // a thread still connecting is waited for (the connection's own time limit ends it).
    if (!finish(2000)) {
        qWarning("dispatch-console: waiting for the room's sync to stop");
        intakeThread_->wait();
        sender_ = nullptr;
        if (SendWorker* sender = senderLeft_)
            QMetaObject::invokeMethod(
                sender,
                [sender] {
                    delete sender;
                    QThread::currentThread()->quit();
                },
                Qt::QueuedConnection);
        sendThread_->wait();
    }
    delete intakeThread_;
    delete sendThread_;
}

void CentralSync::start(const QVector<missed_calls::MissedCall>& missedCallsSoFar) {
    if (intake_ || finished_) return;
    intakeThread_ = new QThread;
    intakeThread_->setObjectName(QStringLiteral("central intake"));
    sendThread_ = new QThread;
    sendThread_->setObjectName(QStringLiteral("central sync"));
    intake_ = new IntakeWorker(*this, options_);
    intake_->moveToThread(intakeThread_);
    sender_ = new SendWorker(*this, settings_, options_, guard_);
    sender_->moveToThread(sendThread_);
    intakeThread_->start();
    sendThread_->start();
    IntakeWorker* intake = intake_;
    SendWorker* sender = sender_;
    // The intake makes the outbox (and this console's identity) before the sender opens it.
    QMetaObject::invokeMethod(
        intake,
        [intake, sender, missedCallsSoFar] {
            intake->start(missedCallsSoFar);
            QMetaObject::invokeMethod(sender, [sender] { sender->start(); },
                                      Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void CentralSync::queue(QueuedItem item) {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(item));
}

void CentralSync::addMissedCall(const missed_calls::MissedCall& call) {
    if (call.port < 0 || !call.missedAt.isValid()) return;
    queue(missedCallItem(call));
    sourcesChanged();
}

void CentralSync::addMissedReturn(const missed_calls::MissedCall& call) {
    if (call.port < 0 || !call.missedAt.isValid() || !call.handled()) return;
    queue(missedReturnItem(call));
    sourcesChanged();
}

void CentralSync::sourcesChanged() {
    if (!intake_ || finished_) return;
    IntakeWorker* intake = intake_;
    QMetaObject::invokeMethod(intake, [intake] { intake->wake(); }, Qt::QueuedConnection);
}

void CentralSync::rowsTaken() {
    SendWorker* sender = sender_;
    if (!sender) return;
    QMetaObject::invokeMethod(sender, [sender] { sender->rowsWaiting(); }, Qt::QueuedConnection);
}

void CentralSync::setIdentity(const QString& identity) {
    std::lock_guard lock(mutex_);
    identity_ = identity;
}

QString CentralSync::identity() const {
    std::lock_guard lock(mutex_);
    return identity_;
}

qint64 CentralSync::syncNow(int waitMs) {
    if (!intake_ || finished_) return -1;
    QDeadlineTimer deadline(waitMs);
    IntakeWorker* intake = intake_;
    SendWorker* sender = sender_;
    if (!runOn(intake, [intake] { intake->takeNewRows(); }, int(deadline.remainingTime())))
        return -1;
    auto left = std::make_shared<std::atomic<qint64>>(-1);
    if (!runOn(sender, [sender, left] { left->store(sender->sendAll(QDeadlineTimer::Forever)); },
               int(deadline.remainingTime())))
        return -1;
    return left->load();
}

bool CentralSync::finish(int withinMs) {
    if (finished_)
        return !intakeThread_ || (intakeThread_->isFinished() && sendThread_->isFinished());
    finished_ = true;
    if (!intake_) return true;
    QDeadlineTimer deadline(withinMs);
    IntakeWorker* intake = intake_;
    SendWorker* sender = sender_;
    intake_ = nullptr;
    auto leftMs = [&deadline] { return int(deadline.remainingTime()) - kStopReserveMs; };
    // What waits goes to the disk first, then to the server in the time left.
    runOn(intake, [intake] { intake->takeNewRows(); }, leftMs());
    const QDeadlineTimer sendUntil(std::max(leftMs(), 0));
    runOn(sender, [sender, sendUntil] { sender->sendAll(sendUntil); }, leftMs());
    guard_.cutAll();
    auto stop = [&deadline](QObject* worker, QThread* thread) {
        QMetaObject::invokeMethod(
            worker,
            [worker] {
                delete worker;
                QThread::currentThread()->quit();
            },
            Qt::QueuedConnection);
        return thread->wait(QDeadlineTimer(std::max<qint64>(deadline.remainingTime(), 100)));
    };
    // The intake first: it tells the sender of new rows, so the sender outlives it.
    if (!stop(intake, intakeThread_)) {
        senderLeft_ = sender;
        return false;
    }
    sender_ = nullptr;
    if (!stop(sender, sendThread_)) return false;
    return true;
}

}  // namespace central
