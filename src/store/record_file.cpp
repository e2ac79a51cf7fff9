/*
 * Reads and writes fixed-length records through one QFile handle. Single reads go through
 * readSpan(), and write() pads or cuts its record before handing it to writeAt(), so gaps and
 * failed writes are handled in one place. Both need a successful open() first: until then reads
 * give spaces and writes return NotOpen. Reads move the shared file position, so each access seeks
 * first.
 */
#include "record_file.h"

#include <unistd.h>

namespace store {

RecordFile::RecordFile(QString path, int recordLength)
    : path_(std::move(path)), recordLength_(recordLength), file_(path_) {}

RecordFile::~RecordFile() { close(); }

StoreStatus RecordFile::open() {
    if (file_.isOpen()) return StoreStatus::Ok;
    // Unbuffered: a write that fails must not linger in a buffer and reach the disk later.
    if (file_.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) return StoreStatus::Ok;
    if (file_.exists() && file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return StoreStatus::Ok;
    return StoreStatus::OpenFailed;
}

void RecordFile::close() {
    if (!file_.isOpen()) return;
    file_.flush();
    file_.close();
}

qint64 RecordFile::size() const { return file_.isOpen() ? file_.size() : QFile(path_).size(); }

QByteArray RecordFile::read(qint64 n) const { return readSpan(n, 1); }

QByteArray RecordFile::readSpan(qint64 first, qint64 count) const {
    const qint64 length = count * recordLength_;
    QByteArray records;
    if (first >= 1 && count > 0 && file_.isOpen() && file_.seek((first - 1) * recordLength_))
        records = file_.read(length);
    // A short or failed read is filled up to the full length: with 10-byte records, record 3 of a
    // 25-byte file comes back as its 5 bytes and 5 spaces.
    if (records.size() < length) records.append(length - records.size(), ' ');
    return records;
}

StoreStatus RecordFile::write(qint64 n, const QByteArray& record) {
    QByteArray padded = record.left(recordLength_);
    padded.append(recordLength_ - padded.size(), ' ');
    return writeAt(n, padded, ' ');
}

StoreStatus RecordFile::writeAt(qint64 n, const QByteArray& bytes, char gapFill) {
    if (!file_.isOpen()) return StoreStatus::NotOpen;
    if (n < 1 || !file_.isWritable()) return StoreStatus::WriteFailed;
    QByteArray padded = bytes;
    const qint64 oldSize = file_.size();
    qint64 offset = (n - 1) * recordLength_;
    // Gap and record go out in one write from the old end: in a 10-byte file with n = 3, offset 20
    // becomes 10 and 10 fill bytes go in front.
    if (offset > oldSize) {
        padded.prepend(QByteArray(offset - oldSize, gapFill));
        offset = oldSize;
    }
    const bool ok = file_.seek(offset) && file_.write(padded) == padded.size() && file_.flush();
    if (!ok) {
        file_.unsetError();
        // Cuts off whatever part of a growing write reached the file.
        file_.resize(oldSize);
        return StoreStatus::WriteFailed;
    }
    return StoreStatus::Ok;
}

StoreStatus RecordFile::sync() {
    if (!file_.isOpen()) return StoreStatus::NotOpen;
    if (!file_.flush() || ::fsync(file_.handle()) != 0) return StoreStatus::WriteFailed;
    return StoreStatus::Ok;
}

}  // namespace store
