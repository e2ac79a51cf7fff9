/*
 * Reads the whole room's events and call records on one worker thread and hands the rows back on
 * the object's own thread. A request is copied by value into a lambda queued to the worker, which
 * opens the connection if need be, runs the SQL under the shared guard and collects the rows; a
 * second queued call then runs the callback, unless the object is gone by then. Requests share one
 * thread and one connection, so they run one after another in the order made. At the end the guard
 * is cut first, so that the closing step queued behind them is soon reached.
 */
#include "room_queries.h"

#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include "same_call.h"

namespace central {

namespace {

constexpr int kEndWaitMs = 500;

// A null column reads as 0 and so comes out as the epoch itself.
QDateTime fromMs(const QVariant& v) { return QDateTime::fromMSecsSinceEpoch(v.toLongLong()); }

// Whole seconds only: the milliseconds are dropped, so starts are compared by startMs and not by
// this text.
QString recordTimeText(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// The connection of the query thread, opened on first use and again after a failure.
bool ensureOpen(const CentralSettings& s, const QString& name, const StatementGuard& guard) {
    // Opening does not run under the guard, so no connect may begin once the console is ending.
    if (guard.cutting()) return false;
    untranslatedServerMessages();
    // The false keeps Qt from opening a closed connection by itself; guardedExec() closes after a
    // failure, which is what makes this test fail and leads to a new connect.
    if (QSqlDatabase::contains(name) && QSqlDatabase::database(name, false).isOpen()) return true;
    return roomConnection(name, s, QStringLiteral("dispatch-console-queries")).open();
}

// Prepares and runs the query under the guard (preparing is a round trip too); the connection is
// closed after a failure, so that the next query connects anew.
bool guardedExec(QSqlQuery& q, StatementGuard& guard, const QString& name, const QString& sql,
                 const QVariantList& values) {
    bool ok = false;
    {
        // Prepare and exec share one time limit. The block ends before the close below, so the
        // watchdog has let go of the socket by the time it is closed.
        const GuardedStatement guarded(guard, QSqlDatabase::database(name, false),
                                       kStatementLimit);
        ok = guarded.allowed() && q.prepare(sql);
        // Values are bound by position, so their order must be that of the question marks in the
        // SQL. After a failed prepare they have no effect, as exec is skipped.
        for (const QVariant& v : values) q.addBindValue(v);
        ok = ok && q.exec();
    }
    if (!ok) QSqlDatabase::database(name, false).close();
    return ok;
}

}  // namespace

RoomQueries::RoomQueries(CentralSettings settings, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      connectionName_(QStringLiteral("room-queries-%1").arg(reinterpret_cast<quintptr>(this))) {
    thread_ = new QThread;
    // Without a parent, because Qt does not move an object that has one to another thread. It
    // serves as the receiver that lambdas are queued to.
    worker_ = new QObject;
    worker_->moveToThread(thread_);
    thread_->setObjectName(QStringLiteral("room queries"));
    thread_->start();
}

RoomQueries::~RoomQueries() {
    // Must come first: the running query loses its socket and the queued ones fail at once, so the
    // closing step below gets its turn.
    guard_->cutAll();
    // Copies, because the lambda may run after this object is gone.
    const QString name = connectionName_;
    QObject* worker = worker_;
    QMetaObject::invokeMethod(
        worker,
        [worker, name] {
            // The connection is closed and removed on the thread that used it. There is none if no
            // query ever reached the point of connecting.
            if (QSqlDatabase::contains(name)) {
                QSqlDatabase::database(name, false).close();
                QSqlDatabase::removeDatabase(name);
            }
            delete worker;
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    // Still connecting to a server that does not answer (the connection's own time limit ends
    // that): the thread is left to the end of the process rather than waited for.
    if (thread_->wait(kEndWaitMs)) delete thread_;
}

void RoomQueries::events(const RoomEventFilter& filter,
                         std::function<void(const QVector<RoomEvent>&, bool)> done) {
    const QPointer<RoomQueries> self(this);
    const CentralSettings settings = settings_;
    const QString name = connectionName_;
    const std::shared_ptr<StatementGuard> guard = guard_;
    QMetaObject::invokeMethod(worker_, [=] {
        QVector<RoomEvent> rows;
        bool ok = ensureOpen(settings, name, *guard);
        if (ok) {
            // Dividing by 1000.0 keeps the milliseconds: 1500 becomes 1.5 seconds. Each condition
            // added below must add its values in the same order; kind 2 with a text makes six
            // values: from, to, kind and the text three times.
            QStringList where{QStringLiteral("at >= to_timestamp(? / 1000.0)"),
                              QStringLiteral("at < to_timestamp(? / 1000.0)")};
            QVariantList values{filter.from.toMSecsSinceEpoch(), filter.to.toMSecsSinceEpoch()};
            if (filter.kind != 0) {
                where << QStringLiteral("kind = ?");
                values << filter.kind;
            }
            // strpos looks for the text as it stands, with upper and lower case told apart, so %
            // and _ are ordinary characters here.
            if (!filter.text.isEmpty()) {
                where << QStringLiteral(
                    "(number = ? OR strpos(name, ?) > 0 OR strpos(detail, ?) > 0)");
                values << filter.text << filter.text << filter.text;
            }
            // The label is compared whole: keyboard 2 is found by "2号台", while "2" alone finds
            // only consoles with a 2 in their name.
            if (!filter.console.isEmpty()) {
                where << QStringLiteral("(strpos(console, ?) > 0 OR keyboard || '号台' = ?)");
                values << filter.console << filter.console;
            }
            QSqlQuery q(QSqlDatabase::database(name, false));
            q.setForwardOnly(true);
            // What the user typed goes in as bound values; the SQL text takes only fixed
            // conditions and a number. When more rows match than the limit allows, the oldest are
            // left out.
            ok = guardedExec(q, *guard, name,
                             QStringLiteral("SELECT console, keyboard, "
                                            "CAST(extract(epoch FROM at) * 1000 AS bigint), kind, "
                                            "port, number, name, detail FROM room_event WHERE %1 "
                                            "ORDER BY at DESC, console, seq DESC LIMIT %2")
                                 .arg(where.join(QStringLiteral(" AND ")))
                                 .arg(filter.limit),
                             values);
            while (ok && q.next()) {
                RoomEvent e;
                e.console = q.value(0).toString();
                e.event.time = fromMs(q.value(2));
                e.event.kind = static_cast<journal::EventKind>(q.value(3).toInt());
                e.event.port = q.value(4).toInt();
                e.event.number = q.value(5).toString();
                e.event.name = q.value(6).toString();
                e.event.detail = q.value(7).toString();
                rows.push_back(e);
            }
        }
        // No rows with ok true means that nothing matched. The pointer is tested again when the
        // call runs.
        QMetaObject::invokeMethod(self, [self, done, rows, ok] {
            if (self) done(rows, ok);
        });
    });
}

void RoomQueries::callRecords(const QDate& from, const QDate& to,
                              std::function<void(const QVector<RoomCallRecord>&, bool)> done) {
    const QPointer<RoomQueries> self(this);
    const CentralSettings settings = settings_;
    const QString name = connectionName_;
    const std::shared_ptr<StatementGuard> guard = guard_;
    QMetaObject::invokeMethod(worker_, [=] {
        QVector<RoomCallRecord> rows;
        bool ok = ensureOpen(settings, name, *guard);
        if (ok) {
            QSqlQuery q(QSqlDatabase::database(name, false));
            q.setForwardOnly(true);
            // Every record of the days, and of the seconds before them: a call that started just
            // before the first day is not counted again for its later records.
            const QString sql = QStringLiteral(
                          "SELECT console, keyboard, calling, called, "
                          "CAST(extract(epoch FROM started_at) * 1000 AS bigint), "
                          "CAST(extract(epoch FROM ended_at) * 1000 AS bigint), "
                          "CAST(console_id AS text) FROM room_call_record"
                          " WHERE started_at >= to_timestamp(? / 1000.0) - interval '%1 seconds'"
                          " AND started_at < to_timestamp(? / 1000.0)"
                          " ORDER BY started_at, console_id, seq")
                          .arg(kSameCallStartSeconds);
            // Days are local days and the end is the start of the day after `to`, so from and to
            // on the same date cover exactly that date, even when the clocks change.
            const qint64 start = from.startOfDay().toMSecsSinceEpoch();
            ok = guardedExec(q, *guard, name, sql,
                             {start, to.addDays(1).startOfDay().toMSecsSinceEpoch()});
            // The two lists grow together: an index into one is the same record in the other.
            QVector<RoomCallRecord> all;
            QVector<RecordedStart> starts;
            while (ok && q.next()) {
                RoomCallRecord r;
                r.console = q.value(0).toString();
                r.keyboard = q.value(1).toInt();
                r.record.calling = q.value(2).toString();
                r.record.called = q.value(3).toString();
                const qint64 startMs = q.value(4).toLongLong();
                r.record.start = recordTimeText(fromMs(q.value(4)));
                r.record.end = recordTimeText(fromMs(q.value(5)));
                // Consoles are told apart by identity: two PCs may carry one name.
                starts.push_back(
                    {q.value(6).toString(), r.record.calling, r.record.called, startMs});
                all.push_back(r);
            }
            // Duplicates are removed before the early seconds are dropped. If one console recorded
            // a call at 23:59:58 and another at 00:00:01, the second is a later record of the
            // first's call, and neither counts for the new day.
            if (ok) {
                for (const qsizetype i : firstRecordOfEachCall(starts, kSameCallStartSeconds))
                    if (starts[i].startMs >= start) rows.push_back(all[i]);
            }
        }
        QMetaObject::invokeMethod(self, [self, done, rows, ok] {
            if (self) done(rows, ok);
        });
    });
}

}  // namespace central
