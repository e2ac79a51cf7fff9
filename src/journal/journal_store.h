// journal.db: the SQLite file of journal events, its schema and migrations, writes, queries and
// pruning. Used from one thread at a time (the journal's worker).
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVector>
#include <optional>

#include "events/event_sink.h"

namespace journal {

enum class StoreStatus { Ok, CannotOpen, Locked, Corrupt, Full, Failed };

// Which events a query returns; empty fields do not filter.
struct JournalFilter {
    QDateTime from{};  // inclusive
    QDateTime to{};    // exclusive
    std::optional<EventKind> kind{};
    std::optional<int> port{};
    // Matched against the number text exactly, and as a part of the name or the detail.
    QString text{};
    int limit = 10000;
};

// Whether an event passes the filter, as the query would decide (for events shown live).
bool matchesFilter(const JournalFilter& filter, const JournalEvent& event);

class JournalStore {
  public:
    static constexpr int kSchemaVersion = 1;
    static inline const QString kFileName = QStringLiteral("journal.db");

    // connectionName must be unique in the process.
    JournalStore(QString path, QString connectionName);
    ~JournalStore();
    JournalStore(const JournalStore&) = delete;
    JournalStore& operator=(const JournalStore&) = delete;

    // Opens the file (created when missing) and brings its schema up to date. A file that is not
    // a database or is damaged is renamed aside (see movedAside()) and a new one started.
    StoreStatus open();
    void close();
    bool isOpen() const;

    // Writes the events in one transaction: all or none.
    StoreStatus append(const QVector<JournalEvent>& events);
    // Newest first.
    QVector<JournalEvent> query(const JournalFilter& filter, StoreStatus* status = nullptr);
    // Deletes at most maxRows of the oldest events older than `before`; the number deleted, or
    // -1 on failure.
    int prune(const QDateTime& before, int maxRows);

    // Whether the file at the path is still the one held open (same device and inode): false once
    // it was renamed, deleted or replaced while in use.
    bool stillAtPath() const;

    // Renames a file found damaged while in use aside and starts a new one.
    StoreStatus moveAsideAndRestart();

    // Where the last damaged file went; empty when none was moved.
    QString movedAside() const { return movedAside_; }
    QString path() const { return path_; }

  private:
    StoreStatus openOnce();
    StoreStatus migrate();
    StoreStatus statusOf(const class QSqlError& error) const;

    QString path_;
    QString connectionName_;
    QString movedAside_;
    // The device and inode of the file as opened.
    quint64 device_ = 0;
    quint64 inode_ = 0;
};

}  // namespace journal
