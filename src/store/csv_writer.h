// The one writer of CSV files for spreadsheets, used by every export: cells a spreadsheet would
// run as a formula are written as text, and the bytes come out as UTF-8 or GBK.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace store {

enum class CsvEncoding { Utf8WithBom, Gbk };

// One cell: a leading = + - @ tab or carriage return gets an apostrophe in front, so that a
// spreadsheet shows the text instead of running it (as does an apostrophe that the reader would
// otherwise take for that guard); then quoted when it holds a comma, a quote or a line break.
QString csvCell(const QString& text);
// The cells of one line, joined by commas, followed by CR LF.
QString csvLine(const QStringList& cells);
// The cell's text as it was before csvCell guarded it: removes exactly the apostrophe csvCell
// adds, and nothing else.
QString unguardedCell(const QString& cell);

// What a file starts with in the encoding: the byte-order mark for UTF-8, nothing for GBK.
QByteArray csvFileStart(CsvEncoding encoding);
// The text in the encoding; a character GBK lacks becomes "?", keeping the row readable.
QByteArray csvBytes(const QString& text, CsvEncoding encoding);

}  // namespace store
