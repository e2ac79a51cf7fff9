// The room's events (every console's, from the shared store) as a CSV file: the console's name
// first, then the columns of this console's own export.
#pragma once

#include <QString>
#include <QVector>
#include <functional>

#include "central/room_queries.h"
#include "journal_export.h"

namespace journal {

// Told how many rows are written out of how many; returns false to stop (the export is then
// Cancelled and leaves no file).
using ExportProgress = std::function<bool(qint64 done, qint64 total)>;

// Written to a temporary file beside `path` and renamed into place only once complete: a full
// disk, an unwritable folder or a cancel never leaves a half file under the chosen name.
ExportResult exportRoomJournalCsv(const QVector<central::RoomEvent>& rows, const QString& path,
                                  CsvEncoding encoding, const ExportProgress& progress = {});

}  // namespace journal
