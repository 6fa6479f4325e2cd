#include "platform/QtClock.h"

#include "QtEventLoop.h"

#include <gtest/gtest.h>
#include <string>

using ferrovel::QtClock;
using ferrovel::testing::app;
using ferrovel::testing::runUntil;

// The real timers, on the event loop: order, replacement and cancellation, never their exact timing.
TEST(QtClock, TimersFireOnceInOrderAndRestartOrCancelReplaceTheShot)
{
    app();
    QtClock clock;
    auto a = clock.makeTimer();
    auto b = clock.makeTimer();
    auto c = clock.makeTimer();
    std::string order;
    a->start(40, [&] { order += 'a'; });
    b->start(0, [&] { order += 'b'; });
    c->start(1, [&] { order += 'x'; });
    c->start(20, [&] { order += 'c'; }); // replaces the first shot
    auto cancelled = clock.makeTimer();
    cancelled->start(5, [&] { order += '!'; });
    cancelled->cancel();
    EXPECT_TRUE(a->isActive());
    EXPECT_FALSE(cancelled->isActive());

    ASSERT_TRUE(runUntil([&] { return order.size() >= 3; }));
    EXPECT_EQ(order, "bca");
    EXPECT_FALSE(a->isActive());

    // A timer re-armed from its own callback fires again.
    int ticks = 0;
    std::function<void()> tick = [&] {
        if (++ticks < 3)
            a->start(1, tick);
    };
    a->start(1, tick);
    ASSERT_TRUE(runUntil([&] { return ticks == 3; }));
    EXPECT_FALSE(runUntil([&] { return order.size() > 3 || ticks > 3; }, 60));
}

TEST(QtClock, WallAndBootClocksAdvance)
{
    QtClock clock;
    const auto wall = clock.nowMs();
    EXPECT_GT(wall, 1'600'000'000'000); // after 2020
    const auto boot = clock.monotonicMs();
    EXPECT_GE(clock.monotonicMs(), boot);
}
