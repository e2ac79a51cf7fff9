// The longest time the user-interface thread was away while long work ran: a 1 ms timer pings
// the event loop, and the longest gap between two pings is how long the screen stood still.
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace bench_support {

// Runs the event loop until done() or limitMs, and returns the longest gap in milliseconds.
inline double longestStallMs(const std::function<bool()>& done, qint64 limitMs = 120000) {
    QEventLoop loop;
    QTimer ticker;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        if (done() || clock.elapsed() > limitMs) loop.quit();
    });
    ticker.start(1);
    loop.exec();
    return longest / 1e6;
}

}  // namespace bench_support
