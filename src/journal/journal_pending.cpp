/*
 * Converts events to and from lines of JSON, working on bytes without opening a file. pendingLine
 * stores time and kind as plain numbers, and readPendingEvents looks up the same six keys, so a
 * key must change in both.
 */
#include "journal_pending.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace journal {

QByteArray pendingLine(const JournalEvent& e) {
    const QJsonObject line{
        {QStringLiteral("time"), e.time.toMSecsSinceEpoch()},
        {QStringLiteral("kind"), static_cast<int>(e.kind)},
        {QStringLiteral("port"), e.port},
        {QStringLiteral("number"), e.number},
        {QStringLiteral("name"), e.name},
        {QStringLiteral("detail"), e.detail},
    };
    // Compact output escapes line feeds inside strings, so one event stays on one line and
    // splitting at '\n' is reliable.
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

PendingEvents readPendingEvents(const QByteArray& fileBytes) {
    PendingEvents read;
    for (const QByteArray& raw : fileBytes.split('\n')) {
        // The feed after the last event leaves an empty piece, which must not count as unreadable.
        if (raw.trimmed().isEmpty()) continue;
        const QJsonDocument doc = QJsonDocument::fromJson(raw);
        const QJsonObject o = doc.object();
        // Time, kind and port are required as numbers; a missing text field just reads as empty.
        const bool whole = doc.isObject() && o.value(QStringLiteral("time")).isDouble() &&
                           o.value(QStringLiteral("kind")).isDouble() &&
                           o.value(QStringLiteral("port")).isDouble();
        if (!whole) {
            ++read.unreadableLines;
            continue;
        }
        JournalEvent e;
        e.time = QDateTime::fromMSecsSinceEpoch(
            static_cast<qint64>(o.value(QStringLiteral("time")).toDouble()));
        e.kind = static_cast<EventKind>(o.value(QStringLiteral("kind")).toInt());
        e.port = o.value(QStringLiteral("port")).toInt();
        e.number = o.value(QStringLiteral("number")).toString();
        e.name = o.value(QStringLiteral("name")).toString();
        e.detail = o.value(QStringLiteral("detail")).toString();
        read.events.push_back(std::move(e));
    }
    return read;
}

}  // namespace journal
