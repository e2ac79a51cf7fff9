// huadan.dat: the call records, 56 bytes each, appended through a handle held open.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <deque>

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

    // The number the next record gets: file length / 56 + 1, rounded half to even.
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
    RecordFile& file() { return file_; }

  private:
    bool restoreBackup();

    RecordFile file_;
    std::deque<CallRecord> pending_;
    bool held_ = false;
};

}  // namespace store
