#include "journal_export.h"

#include <QSaveFile>
#include <QStringList>

#include "store/gbk.h"

namespace journal {

namespace {

// A cell that a spreadsheet would run as a formula is written as text.
QString safeCell(const QString& text) {
    QString cell = text;
    if (!cell.isEmpty() && QStringLiteral("=+-@\t\r").contains(cell.front()))
        cell.prepend(QLatin1Char('\''));
    if (cell.contains(QLatin1Char('"')) || cell.contains(QLatin1Char(',')) ||
        cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r'))) {
        cell.replace(QLatin1String("\""), QLatin1String("\"\""));
        cell = QLatin1Char('"') + cell + QLatin1Char('"');
    }
    return cell;
}

QByteArray gbkOf(const QString& text) {
    if (auto whole = store::encodeGbk(text)) return *whole;
    QByteArray bytes;
    for (const QString& ch : store::splitCharacters(text)) {
        const auto one = store::encodeGbk(ch);
        bytes += one ? *one : QByteArray("?");
    }
    return bytes;
}

}  // namespace

QString journalTimeText(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString journalPortText(const JournalEvent& event) {
    if (event.port == kNoPort) return {};
    QString text = event.number.isEmpty() ? QStringLiteral("端口%1").arg(event.port) : event.number;
    if (!event.name.trimmed().isEmpty()) text += QLatin1Char(' ') + event.name.trimmed();
    return text;
}

QByteArray journalCsv(const QVector<JournalEvent>& rows, CsvEncoding encoding) {
    QString text = QStringLiteral("时间,类型,端口,号码,名称,内容\r\n");
    for (const JournalEvent& e : rows) {
        const QStringList cells = {journalTimeText(e.time),
                                   eventKindText(e.kind),
                                   e.port == kNoPort ? QString() : QString::number(e.port),
                                   e.number,
                                   e.name.trimmed(),
                                   e.detail};
        QStringList safe;
        for (const QString& c : cells) safe << safeCell(c);
        text += safe.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    if (encoding == CsvEncoding::Gbk) return gbkOf(text);
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

ExportResult exportJournalCsv(const QVector<JournalEvent>& rows, const QString& path,
                              CsvEncoding encoding) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return ExportResult::CannotWrite;
    const QByteArray bytes = journalCsv(rows, encoding);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return ExportResult::CannotWrite;
    }
    return file.commit() ? ExportResult::Ok : ExportResult::CannotWrite;
}

}  // namespace journal
