// The times of a call record read quickly: tens of thousands are parsed per export or statistic.
#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace records {

struct RecordTime {
    QDate date;
    int secondOfDay = 0;  // 0 to 86399
    int hour() const { return secondOfDay / 3600; }
    // Seconds on one running scale, for differences.
    qint64 runningSeconds() const { return date.toJulianDay() * 86400 + secondOfDay; }
};

// A stored time "yyyy-MM-dd hh:mm:ss" (outer padding allowed); nullopt when the text is not a
// real date and time of day.
std::optional<RecordTime> parseRecordTime(const QString& field);

// Seconds from start to end; nullopt when either is unreadable or the end lies before the start.
std::optional<qint64> talkSeconds(const QString& start, const QString& end);

}  // namespace records
