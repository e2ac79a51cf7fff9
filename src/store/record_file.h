// A file of fixed-length records addressed by 1-based number, held open by one handle.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace store {

enum class StoreStatus { Ok, OpenFailed, WriteFailed, ReadFailed, NotOpen };

class RecordFile {
  public:
    RecordFile(QString path, int recordLength);
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Opens for reading and writing, creating the file when missing; falls back to reading only
    // when the file cannot be written.
    StoreStatus open();
    void close();
    bool isOpen() const { return file_.isOpen(); }
    bool isWritable() const { return file_.isOpen() && file_.isWritable(); }
    const QString& path() const { return path_; }
    // The descriptor of the open file, -1 when closed.
    int handle() const { return file_.handle(); }
    int recordLength() const { return recordLength_; }

    qint64 size() const;
    qint64 recordCount() const { return size() / recordLength_; }

    // Record n; blank (spaces) beyond the end of the file or when it cannot be read.
    QByteArray read(qint64 n) const;
    // Records first to first + count - 1 in one read, each as read() gives it.
    QByteArray readSpan(qint64 first, qint64 count) const;
    // Writes record n (padded or cut to the record length) and flushes it to the system; the
    // file grows to include it, blank records filling any gap. On failure the file keeps its old
    // length.
    StoreStatus write(qint64 n, const QByteArray& record);
    // Writes the bytes as they are at the start of record n; a gap before it is filled with
    // gapFill.
    StoreStatus writeAt(qint64 n, const QByteArray& bytes, char gapFill);
    // Forces written records onto the disk.
    StoreStatus sync();

  private:
    QString path_;
    int recordLength_;
    mutable QFile file_;
};

}  // namespace store
