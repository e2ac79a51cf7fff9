/*
 * Turns journal events into display text and CSV bytes, and saves those bytes under a chosen path.
 * journalCsv joins the header and one line per event as text, then encodes the whole;
 * exportJournalCsv writes the result in one piece. Header and cells are separate lists, so their
 * six columns must keep the same order.
 */
#include "journal_export.h"

#include <QSaveFile>
#include <QStringList>

#include "store/csv_writer.h"

namespace journal {

QString journalTimeText(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString journalPortText(const JournalEvent& event) {
    // Tested first, since shownPort would turn the no-port marker into an ordinary-looking number.
    // An event with no number and port 0 gives "端口1", followed by a space and the name if that
    // isn't blank.
    if (event.port == kNoPort) return {};
    QString text =
        event.number.isEmpty() ? QStringLiteral("端口%1").arg(shownPort(event.port)) : event.number;
    if (!event.name.trimmed().isEmpty()) text += QLatin1Char(' ') + event.name.trimmed();
    return text;
}

int shownPort(int port) { return port + 1; }

QStringList journalCsvHeader() {
    // The directory number leads, as in every export; ports count from 1 as the screens do.
    return {QStringLiteral("时间"), QStringLiteral("类型"), QStringLiteral("号码"),
            QStringLiteral("端口"), QStringLiteral("名称"), QStringLiteral("内容")};
}

QStringList journalCsvCells(const JournalEvent& e) {
    return {journalTimeText(e.time),
            eventKindText(e.kind),
            e.number,
            e.port == kNoPort ? QString() : QString::number(shownPort(e.port)),
            e.name.trimmed(),
            e.detail};
}

QByteArray journalCsv(const QVector<JournalEvent>& rows, CsvEncoding encoding) {
    QString text = store::csvLine(journalCsvHeader());
    for (const JournalEvent& e : rows) text += store::csvLine(journalCsvCells(e));
    return store::csvFileStart(encoding) + store::csvBytes(text, encoding);
}

ExportResult exportJournalCsv(const QVector<JournalEvent>& rows, const QString& path,
                              CsvEncoding encoding) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return ExportResult::CannotWrite;
    const QByteArray bytes = journalCsv(rows, encoding);
    // A short write counts as failure too; cancelling leaves a file already at the path as it was.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return ExportResult::CannotWrite;
    }
    return file.commit() ? ExportResult::Ok : ExportResult::CannotWrite;
}

}  // namespace journal
