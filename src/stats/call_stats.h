// Traffic figures of the call records over a period: calls per day and per hour, the busiest
// calling numbers, totals, and how many records could not be read.
#pragma once

#include <QDate>
#include <QString>
#include <QVector>
#include <array>

#include "records/record_export.h"

namespace stats {

enum class PeriodKind { Day, Month, Year, Range };

// Days from..to, both included.
struct StatsPeriod {
    QDate from;
    QDate to;
    int days() const { return static_cast<int>(from.daysTo(to)) + 1; }
    bool operator==(const StatsPeriod&) const = default;
};

// The day, month or year holding anchor; for Range anchor..rangeEnd (swapped when reversed).
StatsPeriod periodOf(PeriodKind kind, QDate anchor, QDate rangeEnd = {});

struct StatsQuery {
    StatsPeriod period;
    QString calling;  // empty: every calling number
};

struct CallerFigure {
    QString calling;
    int calls = 0;
    qint64 talkSeconds = 0;
    bool operator==(const CallerFigure&) const = default;
};

inline const QString kOutsideLine = QStringLiteral("外线");
constexpr int kTopCount = 10;

struct CallStats {
    StatsPeriod period;
    QVector<int> callsPerDay;  // one per day of the period, from its first day on
    std::array<int, 24> callsPerHour{};
    QVector<CallerFigure> topByCount;  // at most ten, most calls first
    QVector<CallerFigure> topByTalk;   // at most ten, longest total talk first
    int calls = 0;
    qint64 totalTalkSeconds = 0;
    qint64 longestTalkSeconds = 0;
    qint64 longestRecord = 0;  // record number of the longest call; 0 when none
    int outsideLineCalls = 0;
    // Records of the whole file whose start or end is not a real time, or that end before they
    // start: they belong to no period and are left out of every figure.
    int unreadableRecords = 0;
    bool cancelled = false;

    double averageTalkSeconds() const {
        return calls == 0 ? 0.0 : static_cast<double>(totalTalkSeconds) / calls;
    }
};

// A call belongs to the period by the day it started. Ties in the top lists go to the lower
// number.
CallStats computeStats(const QVector<records::NumberedRecord>& records, const StatsQuery& query,
                       const records::JobProgress& progress = {});

// The figures as CSV text (UTF-8 with a byte-order mark when written): totals, then the days,
// the hours and the two top lists, each under its own heading line.
QString figuresCsv(const CallStats& stats);

// The calls of the room one console recorded first (each call counts for one console only).
struct ConsoleFigure {
    QString console;  // its name in the room
    int keyboard = 0;
    int calls = 0;
    bool operator==(const ConsoleFigure&) const = default;
};

// The room's figures: a line naming the scope, the figures as figuresCsv writes them, then the
// calls of each console under their own heading line.
QString roomFiguresCsv(const CallStats& stats, const QVector<ConsoleFigure>& consoles);

inline const QString kUnreadableLabel = QStringLiteral("无法读取的话单");

}  // namespace stats
