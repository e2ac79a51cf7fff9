/*
 * Reads stored times by fixed character positions and subtracts them to get call durations.
 * talkSeconds sends both ends through parseRecordTime, so a text that is no real time gives
 * nullopt instead of a wrong duration.
 */
#include "record_time.h"

namespace records {

namespace {

// The number in text[at, at + width) when every character there is an ASCII digit.
std::optional<int> digitsAt(QStringView text, int at, int width) {
    int value = 0;
    // Does not check bounds: the caller must know that at + width lies within text.
    for (int i = at; i < at + width; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return value;
}

}  // namespace

std::optional<RecordTime> parseRecordTime(const QString& field) {
    const QStringView text = QStringView(field).trimmed();
    // The length is tested first because the indexes here and in digitsAt rely on it.
    if (text.size() != 19 || text[4] != u'-' || text[7] != u'-' || text[10] != u' ' ||
        text[13] != u':' || text[16] != u':')
        return std::nullopt;
    const auto year = digitsAt(text, 0, 4);
    const auto month = digitsAt(text, 5, 2);
    const auto day = digitsAt(text, 8, 2);
    const auto hour = digitsAt(text, 11, 2);
    const auto minute = digitsAt(text, 14, 2);
    const auto second = digitsAt(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    if (*hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    const QDate date(*year, *month, *day);
    if (!date.isValid()) return std::nullopt;
    // 01:02:03 gives 3600 + 120 + 3 = 3723.
    return RecordTime{date, *hour * 3600 + *minute * 60 + *second};
}

std::optional<qint64> talkSeconds(const QString& start, const QString& end) {
    const auto from = parseRecordTime(start);
    const auto to = parseRecordTime(end);
    if (!from || !to) return std::nullopt;
    // The date counts too: 23:59:50 to 00:00:10 the next day is 20 seconds.
    const qint64 seconds = to->runningSeconds() - from->runningSeconds();
    if (seconds < 0) return std::nullopt;
    return seconds;
}

}  // namespace records
