#include "same_call.h"

#include <QHash>
#include <QSet>
#include <deque>

namespace central {

QVector<qsizetype> firstRecordOfEachCall(const QVector<RecordedStart>& records,
                                         int sameCallSeconds) {
    struct OpenCall {
        qint64 firstMs = 0;
        QSet<QString> consoles;
    };
    const qint64 windowMs = qint64(sameCallSeconds) * 1000;
    // The calls of each pair of numbers that a later record may still belong to, oldest first.
    QHash<QString, std::deque<OpenCall>> open;
    QVector<qsizetype> firsts;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const RecordedStart& r = records[i];
        std::deque<OpenCall>& calls = open[r.calling + QChar(0) + r.called];
        while (!calls.empty() && r.startMs - calls.front().firstMs > windowMs) calls.pop_front();
        bool joined = false;
        for (OpenCall& call : calls) {
            if (call.consoles.contains(r.console)) continue;
            call.consoles.insert(r.console);
            joined = true;
            break;
        }
        if (joined) continue;
        calls.push_back({r.startMs, {r.console}});
        firsts.push_back(i);
    }
    return firsts;
}

}  // namespace central
