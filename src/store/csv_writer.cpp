#include "csv_writer.h"

#include "gbk.h"

namespace store {

namespace {

bool startsAFormula(QChar c) { return QStringLiteral("=+-@\t\r").contains(c); }

// Text the reader would take an apostrophe off: a guarded formula, or text that itself starts
// with an apostrophe before a formula character or another apostrophe. The second kind is
// guarded too, so that reading back always gives the text written.
bool needsGuard(const QString& text) {
    if (text.isEmpty()) return false;
    if (startsAFormula(text.front())) return true;
    return text.size() >= 2 && text.front() == QLatin1Char('\'') &&
           (startsAFormula(text[1]) || text[1] == QLatin1Char('\''));
}

}  // namespace

QString csvCell(const QString& text) {
    QString cell = text;
    if (needsGuard(cell)) cell.prepend(QLatin1Char('\''));
    if (cell.contains(QLatin1Char('"')) || cell.contains(QLatin1Char(',')) ||
        cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r'))) {
        cell.replace(QLatin1String("\""), QLatin1String("\"\""));
        cell = QLatin1Char('"') + cell + QLatin1Char('"');
    }
    return cell;
}

QString csvLine(const QStringList& cells) {
    QStringList guarded;
    guarded.reserve(cells.size());
    for (const QString& c : cells) guarded << csvCell(c);
    return guarded.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

QString unguardedCell(const QString& cell) {
    if (cell.size() >= 2 && cell.front() == QLatin1Char('\'') && needsGuard(cell.mid(1)))
        return cell.mid(1);
    return cell;
}

QByteArray csvFileStart(CsvEncoding encoding) {
    return encoding == CsvEncoding::Utf8WithBom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
}

QByteArray csvBytes(const QString& text, CsvEncoding encoding) {
    if (encoding == CsvEncoding::Utf8WithBom) return text.toUtf8();
    if (auto whole = encodeGbk(text)) return *whole;
    QByteArray bytes;
    for (const QString& ch : splitCharacters(text)) bytes += encodeGbk(ch).value_or("?");
    return bytes;
}

}  // namespace store
