// Waiting in tests without sleeping: the event loop runs and a step is retried on a short timer.
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

#include "link/frame_link.h"

namespace testing_support {

// Runs the event loop and calls step() every stepMs until it returns true or deadlineMs passes.
inline bool runSteps(const std::function<bool()>& step, int deadlineMs, int stepMs = 2) {
    QEventLoop loop;
    QTimer ticker;
    QElapsedTimer clock;
    clock.start();
    bool reached = false;
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        reached = step();
        if (reached || clock.elapsed() > deadlineMs) loop.quit();
    });
    ticker.start(stepMs);
    loop.exec();
    return reached;
}

// Ticks the link every few milliseconds, as the main window's timer does, until done() holds or
// the deadline passes. True at once when done() already holds.
inline bool runLinkUntil(switchlink::FrameLink& link, const std::function<bool()>& done,
                         int deadlineMs) {
    if (done()) return true;
    return runSteps(
        [&] {
            link.tick();
            return done();
        },
        deadlineMs);
}

}  // namespace testing_support
