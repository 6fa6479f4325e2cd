/*
 * Checks ManualClock, the test clock whose advance fires every timer due by the new time, in due
 * order, and nowMs reads each timer's due time inside its callback. It also covers restarting a
 * timer, cancelling it, and a callback re-arming its own timer.
 */
#include "ManualClock.h"

#include <gtest/gtest.h>
#include <string>

using ferrovel::Ms;
using ferrovel::testing::ManualClock;

TEST(ManualClock, FiresDueTimersInOrderWithTheClockAtTheirDueTime)
{
    ManualClock clock(5'000, 100);
    auto a = clock.makeTimer();
    auto b = clock.makeTimer();
    auto c = clock.makeTimer();
    std::string order;
    Ms seenAtB = 0;
    a->start(300, [&] { order += 'a'; });
    b->start(100, [&] {
        order += 'b';
        seenAtB = clock.nowMs();
    });
    c->start(300, [&] { order += 'c'; });

    // Only b, due at 100, has come due; a and c wait until 300.
    clock.advance(299);
    EXPECT_EQ(order, "b");
    EXPECT_EQ(seenAtB, 5'100);
    clock.advance(1);
    EXPECT_EQ(order, "bac"); // same due time: in the order they were armed
    EXPECT_EQ(clock.nowMs(), 5'300);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(ManualClock, RestartReplacesCancelStopsAndRearmingFromTheCallbackWorks)
{
    ManualClock clock;
    auto t = clock.makeTimer();
    int fired = 0;
    t->start(100, [&] { fired += 100; });
    t->start(50, [&] { fired += 1; }); // replaces the first shot
    clock.advance(200);
    EXPECT_EQ(fired, 1);

    t->start(10, [&] { fired += 1000; });
    t->cancel();
    clock.advance(100);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(t->isActive());

    int ticks = 0;
    // The tick re-arms itself while fewer than three ticks have run, so it fires at 1, 2 and 3
    // minutes and then leaves nothing pending.
    std::function<void()> tick = [&] {
        if (++ticks < 3)
            t->start(60'000, tick);
    };
    t->start(60'000, tick);
    clock.advance(10 * 60'000);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(clock.nextDueIn(), -1);
}
