// Room-wide reads for the screens: events and call records of every console, read on a thread of
// their own so that a slow or absent server never holds up the screen.
#pragma once

#include <QDate>
#include <QObject>
#include <QThread>
#include <QVector>
#include <functional>
#include <memory>

#include "central_settings.h"
#include "events/event_sink.h"
#include "room_connection.h"
#include "store/call_record_file.h"

namespace central {

struct RoomEvent {
    QString console;
    journal::JournalEvent event;
};

struct RoomEventFilter {
    QDateTime from;  // inclusive
    QDateTime to;    // exclusive
    int kind = 0;    // 0: every kind
    // Matched against the number text exactly, and as a part of the name or the detail.
    QString text;
    // Part of the console's name or its keyboard label ("2号台"); empty: every console.
    QString console;
    int limit = 10000;
};

struct RoomCallRecord {
    QString console;
    int keyboard = 0;
    store::CallRecord record;
};

// Records of other consoles with the same calling and called numbers that started this close to
// a call's first record are that call, seen by several consoles: the room counts it once.
constexpr int kSameCallStartSeconds = 5;

class RoomQueries final : public QObject {
    Q_OBJECT
  public:
    explicit RoomQueries(CentralSettings settings, QObject* parent = nullptr);
    // Cuts a query still running and waits a moment for the thread; one still connecting is left
    // to the end of the process.
    ~RoomQueries() override;

    // Newest first. done runs on this object's thread; ok is false when the server could not be
    // asked.
    void events(const RoomEventFilter& filter,
                std::function<void(const QVector<RoomEvent>& rows, bool ok)> done);
    // The room's calls that started on days from..to (both included), each call once (the
    // console that recorded it first), oldest first.
    void callRecords(const QDate& from, const QDate& to,
                     std::function<void(const QVector<RoomCallRecord>& rows, bool ok)> done);

  private:
    // Heap-held, so that a thread still connecting at the end can be left running.
    QThread* thread_ = nullptr;
    QObject* worker_ = nullptr;
    // A query that gets no answer fails after the statement limit instead of hanging. Shared
    // with the thread, which may outlive this object at the end of the program.
    std::shared_ptr<StatementGuard> guard_ = std::make_shared<StatementGuard>();
    CentralSettings settings_;
    QString connectionName_;
};

}  // namespace central
