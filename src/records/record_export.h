// Call records as a CSV file for spreadsheets: reading huadan.dat off the screen's thread, the
// rows of a query, and the file written whole or not at all.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

#include "record_query.h"
#include "store/call_record_file.h"
#include "store/csv_writer.h"

namespace records {

// A record with its 1-based number in huadan.dat.
struct NumberedRecord {
    qint64 number = 0;
    store::CallRecord record;
};

// Every whole record of a huadan.dat file, read through its own handle so that a worker thread
// never shares the console's open file. A missing file has no records; nullopt when it exists but
// cannot be read.
std::optional<QVector<NumberedRecord>> readCallRecordFile(const QString& path);

using CsvEncoding = store::CsvEncoding;

// Called now and then with records done and in all; returning false cancels.
using JobProgress = std::function<bool(qint64 done, qint64 total)>;

enum class ExportStatus { Ok, Cancelled, WriteFailed, ReadFailed };

struct ExportResult {
    ExportStatus status = ExportStatus::Ok;
    int rows = 0;
};

inline const QString kExportHeader =
    QStringLiteral("主叫号码,被叫号码,开始时间,结束时间,通话时长(秒),记录号");

// The CSV line of a record (no line end): times as stored, which is the ISO form
// "yyyy-MM-dd hh:mm:ss"; a time that is not a real time leaves the talk time empty.
QString exportLine(const NumberedRecord& record);

// Writes the records that meet the conditions (and, when given, start on a day from..to) to
// target through a temporary file renamed into place; on failure or cancel target is untouched.
ExportResult exportCallRecords(const QVector<NumberedRecord>& records,
                               const QueryConditions& conditions,
                               const std::optional<std::pair<QDate, QDate>>& days,
                               const QString& target, CsvEncoding encoding,
                               const JobProgress& progress = {});

}  // namespace records
