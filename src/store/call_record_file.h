// huadan.dat: the call records, 56 bytes each, appended through a handle held open.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <deque>
#include <utility>

#include "record_file.h"

namespace store {

struct CallRecord {
    QString calling;  // directory number or "外线"
    QString called;
    QString start;  // "yyyy-MM-dd hh:mm:ss"
    QString end;

    static constexpr int kLength = 56;
    QByteArray toBytes() const;
    // Fields as stored, padding included.
    static CallRecord fromBytes(const QByteArray& bytes);
    // Whether 56 bytes read as a record the console writes: numbers as GBK text without control
    // bytes, both times of the form "yyyy-MM-dd hh:mm:ss".
    static bool readsAsRecord(const QByteArray& bytes);
    bool operator==(const CallRecord&) const = default;
};

class CallRecordFile {
  public:
    static constexpr int kRecordLength = CallRecord::kLength;

    explicit CallRecordFile(const QString& dataDir);

    // Tidies what an interrupted deletion left (removes huadan.tmp; restores huadan.bak when
    // huadan.dat is missing), then opens huadan.dat, creating it when missing. OpenFailed, with
    // the backup left alone, when the backup cannot be restored.
    StoreStatus open();
    void close();

    // The number the next record gets: one after the last record the file holds, a torn last record
    // counting as a record (it is kept, never written over).
    qint64 callRecordCount() const;
    static qint64 callRecordCountForSize(qint64 bytes);

    // Queues the record and writes every queued record, in order; a record that cannot be written
    // stays queued for retryPending(). Ok only when everything queued is on disk.
    StoreStatus append(const CallRecord& record);
    StoreStatus retryPending();
    int pendingCount() const { return static_cast<int>(pending_.size()); }

    // While held (a rewrite of the file is running) records only queue up.
    void hold() { held_ = true; }
    StoreStatus release();

    CallRecord read(qint64 n) const;
    QVector<CallRecord> readAll() const;

    QString path() const { return file_.path(); }
    QString tmpPath() const;
    QString bakPath() const;
    // The next backup while it is being made, before one rename puts it over huadan.bak.
    QString newBakPath() const;
    // Where records that could not reach huadan.dat are kept at exit, for the next start.
    QString pendingPath() const;
    // When huadan.bak is a second name of huadan.dat, makes it a copy of its own (or, when no copy
    // can be made, drops it) so that later records do not change the backup.
    void detachBackup();

    // Writes the queued records, in order, to the end of the file at path (huadan.pending unless
    // told otherwise) and forces them onto the disk; the queue is emptied only when all are there.
    StoreStatus savePendingTo(const QString& path);
    // Records taken from huadan.pending since the last open (whole records that read as records,
    // in order, before any queued record).
    int recoveredPendingCount() const { return recoveredPending_; }
    // Where a huadan.pending holding anything else was kept aside
    // (huadan.pending.damaged-<time>); empty when none was.
    QString damagedPendingPath() const { return damagedPending_; }

    // Whether huadan.dat was found not to be the file held open (deleted or replaced) and was
    // opened anew; reading clears it.
    bool takeFileReplaced() { return std::exchange(fileReplaced_, false); }
    // Whether the file's length was found not to be a whole number of records; the torn tail is
    // kept and the next record starts after it. Reading clears it.
    bool takeTornTail() { return std::exchange(tornTail_, false); }
    RecordFile& file() { return file_; }

  private:
    bool restoreBackup();
    bool reopenIfReplaced();
    // Appends huadan.pending's records and removes it; false when it is there and could not be
    // appended (the queue then waits behind it).
    bool appendPendingFile();
    void noteTornTail();

    RecordFile file_;
    std::deque<CallRecord> pending_;
    bool held_ = false;
    bool fileReplaced_ = false;
    bool tornTail_ = false;
    int recoveredPending_ = 0;
    QString damagedPending_;
};

}  // namespace store
