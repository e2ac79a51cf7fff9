// Call records for the tests: building them, and huadan.dat files in a test's directory.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QVector>

#include "store/call_record_file.h"

namespace records_test {

// A record as it is read back: fields at their stored widths.
inline store::CallRecord sampleRecord(const QString& calling, const QString& called,
                                      const QString& start) {
    store::CallRecord r{calling, called, start, start.left(17) + QStringLiteral("59")};
    return store::CallRecord::fromBytes(r.toBytes());
}

// Records numbered from 1 whose start months are given; calling numbers 2201, 2202, ...
inline QVector<store::CallRecord> recordsOfMonths(const QStringList& yearMonths) {
    QVector<store::CallRecord> records;
    for (int i = 0; i < yearMonths.size(); ++i)
        records.push_back(sampleRecord(QString::number(2201 + i), QStringLiteral("2300"),
                                       yearMonths[i] + QStringLiteral("-03 10:00:00")));
    return records;
}

inline QByteArray fileBytes(const QVector<store::CallRecord>& records) {
    QByteArray bytes;
    for (const auto& r : records) bytes += r.toBytes();
    return bytes;
}

inline QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Replaces the contents of an open record file and opens it again.
inline void fillRecordFile(store::CallRecordFile& file, const QByteArray& bytes) {
    file.close();
    writeBytes(file.path(), bytes);
    file.open();
}

}  // namespace records_test
