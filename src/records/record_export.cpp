/*
 * Reads call records from a file of fixed-length records and writes a chosen part of them as CSV.
 * readCallRecordFile() gives each record its position in the file, which exportLine() puts in the
 * last column, so a row can be traced back even after filtering. exportCallRecords() builds the
 * text in pieces and replaces the target only when everything has been written.
 */
#include "record_export.h"

#include <QFile>
#include <QSaveFile>

#include "record_time.h"
#include "store/csv_writer.h"

namespace records {

std::optional<QVector<NumberedRecord>> readCallRecordFile(const QString& path) {
    QVector<NumberedRecord> records;
    QFile file(path);
    // A missing file counts as having no records; nullopt is kept for a file that exists but
    // cannot be read.
    if (!file.exists()) return records;
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    // Integer division drops an incomplete record at the end: two and a half record lengths give
    // two records.
    const qsizetype whole = bytes.size() / store::CallRecord::kLength;
    records.reserve(whole);
    for (qsizetype i = 0; i < whole; ++i)
        records.push_back(
            {i + 1, store::CallRecord::fromBytes(
                        bytes.mid(i * store::CallRecord::kLength, store::CallRecord::kLength))});
    return records;
}

QString exportLine(const NumberedRecord& numbered) {
    // When no talk time can be worked out its cell stays empty but keeps its comma, so the number
    // remains in the sixth column.
    const store::CallRecord& r = numbered.record;
    // A readable stored time already has the ISO form; an unreadable one is written as stored.
    const auto talk = talkSeconds(r.start, r.end);
    const QChar comma = QLatin1Char(',');
    return store::csvCell(r.calling.trimmed()) + comma + store::csvCell(r.called.trimmed()) +
           comma + store::csvCell(r.start.trimmed()) + comma + store::csvCell(r.end.trimmed()) +
           comma + (talk ? QString::number(*talk) : QString()) + comma +
           QString::number(numbered.number);
}

ExportResult exportCallRecords(const QVector<NumberedRecord>& records,
                               const QueryConditions& conditions,
                               const std::optional<std::pair<QDate, QDate>>& days,
                               const QString& target, CsvEncoding encoding,
                               const JobProgress& progress) {
    ExportResult result;
    const QueryConditions c = normalisedConditions(conditions);
    // QSaveFile writes to a temporary file, so an earlier target survives a cancelled or failed
    // export. It also remembers write errors, which is why only commit() is checked.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) return {ExportStatus::WriteFailed, 0};
    file.write(store::csvFileStart(encoding));
    QString text = kExportHeader + QStringLiteral("\r\n");
    const qint64 total = records.size();
    constexpr qint64 kChunk = 2000;
    for (qint64 i = 0; i < total; ++i) {
        const NumberedRecord& r = records[i];
        // Stands before the filters so that skipped records still move the progress on. For 5000
        // records it reports 0, 2000 and 4000, and the call after the loop reports 5000.
        if (i % kChunk == 0) {
            if (progress && !progress(i, total)) {
                file.cancelWriting();
                return {ExportStatus::Cancelled, 0};
            }
            file.write(store::csvBytes(text, encoding));
            text.clear();
        }
        if (!recordFilter(c, r.record)) continue;
        if (days) {
            // Both end days are included, and only the start counts: a call running past midnight
            // belongs to the day it began. A start that cannot be parsed is left out of a range.
            const auto start = parseRecordTime(r.record.start);
            if (!start || start->date < days->first || start->date > days->second) continue;
        }
        text += exportLine(r) + QStringLiteral("\r\n");
        ++result.rows;
    }
    // Writes the last piece, or just the header when there are no records and the loop never ran.
    file.write(store::csvBytes(text, encoding));
    if (progress && !progress(total, total)) {
        file.cancelWriting();
        return {ExportStatus::Cancelled, 0};
    }
    if (!file.commit()) return {ExportStatus::WriteFailed, 0};
    return result;
}

}  // namespace records
