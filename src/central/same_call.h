// Which call records of the room are one call: a call is recorded by every console that saw it,
// each with its own clock, so the records of one call start a few seconds apart.
#pragma once

#include <QString>
#include <QVector>

namespace central {

struct RecordedStart {
    QString console;  // who recorded it: the console's identity
    QString calling;
    QString called;
    qint64 startMs = 0;
};

// The indexes of the records that each stand for one call: the first record of each call.
// `records` are in the order of their start (ties by console, then the console's sequence). A
// record is part of an earlier call when that call's first record has the same calling and called
// numbers and started at most `sameCallSeconds` before it, and no record of its console is in
// that call yet: one console never records one call twice, so two records of one console are
// two calls however close together.
QVector<qsizetype> firstRecordOfEachCall(const QVector<RecordedStart>& records,
                                         int sameCallSeconds);

}  // namespace central
