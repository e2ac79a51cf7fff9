// The journal's rows as a CSV file for spreadsheet programs: UTF-8 with a byte-order mark, or GBK
// for older tools.
#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVector>

#include "events/event_sink.h"
#include "store/csv_writer.h"

namespace journal {

using CsvEncoding = store::CsvEncoding;

// RoomUnavailable: the room's server could not be asked (an export of every console's events).
enum class ExportResult { Ok, CannotWrite, JournalUnavailable, RoomUnavailable, Cancelled };

// The whole file's bytes: a header row, then one row per event in the given order.
QByteArray journalCsv(const QVector<JournalEvent>& rows, CsvEncoding encoding);
// The header and one event's cells, as every export of the journal writes them.
QStringList journalCsvHeader();
QStringList journalCsvCells(const JournalEvent& event);

// Written to a temporary file beside `path` and renamed into place only once complete, so a
// full disk or an unwritable folder never leaves a half file under the chosen name.
ExportResult exportJournalCsv(const QVector<JournalEvent>& rows, const QString& path,
                              CsvEncoding encoding);

// "yyyy-MM-dd hh:mm:ss", the time as the journal shows it.
QString journalTimeText(const QDateTime& time);
// The port column: number text and name when known, else "端口n" counting from 1; empty without
// a port.
QString journalPortText(const JournalEvent& event);
// A port index as the screens and exports show it: counting from 1.
int shownPort(int port);

}  // namespace journal

Q_DECLARE_METATYPE(journal::ExportResult)
