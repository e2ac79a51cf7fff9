#include "record_export.h"

#include <QFile>
#include <QSaveFile>

#include "record_time.h"
#include "store/gbk.h"

namespace records {

std::optional<QVector<NumberedRecord>> readCallRecordFile(const QString& path) {
    QVector<NumberedRecord> records;
    QFile file(path);
    if (!file.exists()) return records;
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    const qsizetype whole = bytes.size() / store::CallRecord::kLength;
    records.reserve(whole);
    for (qsizetype i = 0; i < whole; ++i)
        records.push_back(
            {i + 1, store::CallRecord::fromBytes(
                        bytes.mid(i * store::CallRecord::kLength, store::CallRecord::kLength))});
    return records;
}

QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString exportLine(const NumberedRecord& numbered) {
    const store::CallRecord& r = numbered.record;
    // A readable stored time already has the ISO form; an unreadable one is written as stored.
    const auto talk = talkSeconds(r.start, r.end);
    const QChar comma = QLatin1Char(',');
    return csvField(r.calling.trimmed()) + comma + csvField(r.called.trimmed()) + comma +
           csvField(r.start.trimmed()) + comma + csvField(r.end.trimmed()) + comma +
           (talk ? QString::number(*talk) : QString()) + comma + QString::number(numbered.number);
}

namespace {

QByteArray encoded(const QString& text, CsvEncoding encoding) {
    if (encoding == CsvEncoding::Utf8WithBom) return text.toUtf8();
    // Characters GBK lacks cannot come from a GBK file; a question mark keeps the row readable.
    if (auto bytes = store::encodeGbk(text)) return *bytes;
    QByteArray out;
    for (const QString& ch : store::splitCharacters(text))
        out += store::encodeGbk(ch).value_or("?");
    return out;
}

}  // namespace

ExportResult exportCallRecords(const QVector<NumberedRecord>& records,
                               const QueryConditions& conditions,
                               const std::optional<std::pair<QDate, QDate>>& days,
                               const QString& target, CsvEncoding encoding,
                               const JobProgress& progress) {
    ExportResult result;
    const QueryConditions c = normalisedConditions(conditions);
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) return {ExportStatus::WriteFailed, 0};
    QString text;
    if (encoding == CsvEncoding::Utf8WithBom) text += QChar(0xFEFF);
    text += kExportHeader + QStringLiteral("\r\n");
    const qint64 total = records.size();
    constexpr qint64 kChunk = 2000;
    for (qint64 i = 0; i < total; ++i) {
        const NumberedRecord& r = records[i];
        if (i % kChunk == 0) {
            if (progress && !progress(i, total)) {
                file.cancelWriting();
                return {ExportStatus::Cancelled, 0};
            }
            file.write(encoded(text, encoding));
            text.clear();
        }
        if (!recordFilter(c, r.record)) continue;
        if (days) {
            const auto start = parseRecordTime(r.record.start);
            if (!start || start->date < days->first || start->date > days->second) continue;
        }
        text += exportLine(r) + QStringLiteral("\r\n");
        ++result.rows;
    }
    file.write(encoded(text, encoding));
    if (progress && !progress(total, total)) {
        file.cancelWriting();
        return {ExportStatus::Cancelled, 0};
    }
    if (!file.commit()) return {ExportStatus::WriteFailed, 0};
    return result;
}

}  // namespace records
