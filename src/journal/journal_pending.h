// journal.pending: events that could not reach journal.db at exit, one JSON object a line, kept
// beside it until the next start writes them into the database.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include "events/event_sink.h"

namespace journal {

inline const QString kPendingFileName = QStringLiteral("journal.pending");

// One line of the file, ending in a line feed.
QByteArray pendingLine(const JournalEvent& event);

struct PendingEvents {
    QVector<JournalEvent> events;  // in the order they were saved
    int unreadableLines = 0;       // lines that are no event (cut short by a crash, or damaged)
};

// Every line that reads as an event; the others are counted.
PendingEvents readPendingEvents(const QByteArray& fileBytes);

}  // namespace journal
