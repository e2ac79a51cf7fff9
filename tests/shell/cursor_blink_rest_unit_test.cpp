/*
 * Checks when the cursor stops flashing and when it starts again. Blink collects each flash period
 * passed to the callback, while the tests feed tick() and input() times counted from one fixed
 * start, so no test waits. A recorded 0 means the flashing was stopped, 1000 that the old period
 * was put back.
 */
#include <gtest/gtest.h>

#include <QList>

#include "shell/cursor_blink_rest.h"

namespace shell {
namespace {

const QDateTime kStart(QDate(2026, 12, 16), QTime(8, 0, 0));

struct Blink {
    QList<int> set;  // every flash period asked for, in order
    CursorBlinkRest rest{1000, [this](int ms) { set << ms; }};
};

TEST(CursorBlinkRest, RestsAfterTenQuietSecondsAndBlinksAgainAtTheNextTouch) {
    Blink blink;
    blink.rest.tick(kStart);
    // With no input yet, the quiet time counts from the first tick, so nine seconds are still too
    // few.
    blink.rest.tick(kStart.addSecs(9));
    EXPECT_TRUE(blink.set.isEmpty());
    blink.rest.tick(kStart.addSecs(10));
    blink.rest.tick(kStart.addSecs(11));
    EXPECT_EQ(blink.set, QList<int>{0}) << "stopped once, not at every tick";
    EXPECT_TRUE(blink.rest.resting());

    blink.rest.input(kStart.addSecs(30));
    blink.rest.input(kStart.addSecs(31));
    EXPECT_EQ(blink.set, (QList<int>{0, 1000}));
    blink.rest.tick(kStart.addSecs(40));
    EXPECT_EQ(blink.set.size(), 2) << "ten seconds from the last touch, not the first";
    blink.rest.tick(kStart.addSecs(41));
    EXPECT_EQ(blink.set, (QList<int>{0, 1000, 0}));
}

TEST(CursorBlinkRest, TypingKeepsItBlinkingAndAClockSetBackDoesNotStopIt) {
    Blink blink;
    for (int s = 0; s < 60; s += 5) {
        blink.rest.input(kStart.addSecs(s));
        blink.rest.tick(kStart.addSecs(s + 4));
    }
    EXPECT_TRUE(blink.set.isEmpty());
    // The clock goes back an hour: the quiet time counts from then.
    blink.rest.tick(kStart.addSecs(-3600));
    // Five seconds after the set-back, which is too early; the tick at -3590 makes it ten.
    blink.rest.tick(kStart.addSecs(-3595));
    EXPECT_TRUE(blink.set.isEmpty());
    blink.rest.tick(kStart.addSecs(-3590));
    EXPECT_EQ(blink.set, QList<int>{0});
}

TEST(CursorBlinkRest, ACursorThatNeverBlinksIsLeftAlone) {
    QList<int> set;
    // Stopping would report 0 as well, so the list must stay empty.
    CursorBlinkRest rest(0, [&](int ms) { set << ms; });
    rest.tick(kStart);
    rest.tick(kStart.addSecs(60));
    rest.input(kStart.addSecs(61));
    EXPECT_TRUE(set.isEmpty());
}

}  // namespace
}  // namespace shell
