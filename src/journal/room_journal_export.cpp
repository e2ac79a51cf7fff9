/*
 * Writes room events as CSV through a QSaveFile, one block of rows at a time: each block is built
 * as text, encoded and written, and the progress callback can stop the run before it. Header and
 * rows each gain one leading column, so both must change together.
 */
#include "room_journal_export.h"

#include <QSaveFile>

#include "store/csv_writer.h"

namespace journal {

namespace {

// Rows converted and written at a time: the text of a year of a busy room is never held whole.
constexpr qsizetype kRowsPerWrite = 2000;

bool writeAll(QSaveFile& file, const QByteArray& bytes) {
    return file.write(bytes) == bytes.size();
}

}  // namespace

ExportResult exportRoomJournalCsv(const QVector<central::RoomEvent>& rows, const QString& path,
                                  CsvEncoding encoding, const ExportProgress& progress) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return ExportResult::CannotWrite;
    QStringList header = journalCsvHeader();
    header.prepend(QStringLiteral("调度台"));
    if (!writeAll(file, store::csvFileStart(encoding) +
                            store::csvBytes(store::csvLine(header), encoding))) {
        file.cancelWriting();
        return ExportResult::CannotWrite;
    }
    const qsizetype total = rows.size();
    // With 4500 rows, blocks start at 0, 2000 and 4000, and progress hears those numbers before
    // each block. With no rows, only the header is written.
    for (qsizetype first = 0; first < total; first += kRowsPerWrite) {
        if (progress && !progress(first, total)) {
            file.cancelWriting();
            return ExportResult::Cancelled;
        }
        QString text;
        for (qsizetype i = first; i < std::min(total, first + kRowsPerWrite); ++i) {
            QStringList cells = journalCsvCells(rows[i].event);
            cells.prepend(rows[i].console);
            text += store::csvLine(cells);
        }
        if (!writeAll(file, store::csvBytes(text, encoding))) {
            file.cancelWriting();
            return ExportResult::CannotWrite;
        }
    }
    // The result is ignored here: after the last block the export can no longer be cancelled.
    if (progress) progress(total, total);
    return file.commit() ? ExportResult::Ok : ExportResult::CannotWrite;
}

}  // namespace journal
