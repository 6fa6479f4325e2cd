/*
 * Checks FrameClock, which gives out timers that all share one timer on a base clock and wakes at
 * most once per frame, 16 ms here. Advancing the ManualClock base fires the shots that are due.
 * The tests count pending base timers, pending shots and wake-ups to show three things: the shared
 * timer is armed only while a shot is pending, shots fire in due order and never early, and a
 * callback may restart, cancel or destroy timers of its own frame.
 */
#include "core/FrameClock.h"

#include "ManualClock.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using ferrovel::FrameClock;
using ferrovel::Ms;
using ferrovel::Timer;
using ferrovel::testing::ManualClock;

TEST(FrameClock, ManyTimersShareOneBaseTimerThatIsCancelledWhenNothingIsPending)
{
    ManualClock base;
    FrameClock frames(base, 16);
    std::vector<std::unique_ptr<Timer>> timers;
    std::string order;
    for (int i = 0; i < 100; ++i)
        timers.push_back(frames.makeTimer());
    EXPECT_EQ(base.pendingTimers(), 0) << "making timers arms nothing";

    // Delays cycle through 10, 15 and 20 ms by i % 3, and only the first six record a letter, so a
    // and d are due at 10, b and e at 15, and c and f at 20.
    for (int i = 0; i < 100; ++i)
        timers[i]->start(10 + (i % 3) * 5, [&order, i] {
            if (i < 6)
                order += char('a' + i);
        });
    EXPECT_EQ(base.pendingTimers(), 1);
    EXPECT_EQ(base.nextDueIn(), 10);
    EXPECT_EQ(frames.pendingShots(), 100);

    // The wake at 10 fires a and d. The next wake comes a frame later, at 26, and fires the four
    // shots due at 15 and 20 together.
    base.advance(30);
    EXPECT_EQ(order, "adbecf") << "by due time, ties in the order started";
    EXPECT_EQ(frames.pendingShots(), 0);
    EXPECT_EQ(base.pendingTimers(), 0) << "nothing pending: nothing wakes";
    EXPECT_FALSE(frames.isArmed());
    EXPECT_EQ(frames.wakeUps(), 2u) << "due at 10 and at 15/20, the later two a frame after the first";

    timers[0]->start(1000, [] {});
    EXPECT_TRUE(frames.isArmed());
    timers[0]->cancel();
    EXPECT_FALSE(frames.isArmed()) << "cancelling the last shot disarms the base timer";
    timers[1]->start(1000, [] {});
    timers[1].reset();
    EXPECT_EQ(base.pendingTimers(), 0) << "so does destroying its timer";
    // A whole minute passes with no wake-up, so neither the cancel nor the destroy left the base
    // timer armed.
    base.advance(60'000);
    EXPECT_EQ(frames.wakeUps(), 2u);
}

// A board's worth of tiles, each asking for a frame every 34 ms of its own 400 ms flip, started 7 ms
// apart: the process wakes at most once a frame, and no shot fires before it is due.
TEST(FrameClock, StaggeredAnimationsWakeAtMostOnceAFrameAndNeverEarly)
{
    ManualClock base(0, 0);
    FrameClock frames(base, 16);
    constexpr int tiles = 180;
    std::vector<std::unique_ptr<Timer>> timers;
    std::vector<std::function<void()>> steps(tiles);
    std::vector<Ms> due(tiles);
    int early = 0;
    int fired = 0;
    for (int i = 0; i < tiles; ++i) {
        timers.push_back(frames.makeTimer());
        // Starts run from 0 to 133 ms in steps of 7, with nine tiles on each start. Each step
        // re-arms 34 ms later until 400 ms past its own start.
        const Ms start = 7 * (i % 20);
        due[i] = start;
        steps[i] = [&, i, start] {
            ++fired;
            if (base.monotonicMs() < due[i])
                ++early;
            if (base.monotonicMs() < start + 400) {
                due[i] = base.monotonicMs() + 34;
                timers[i]->start(34, steps[i]);
            }
        };
        timers[i]->start(start, steps[i]);
    }
    // Each step waits at most 34 + 16 = 50 ms, so each tile fires at least 400 / 50 = 8 times,
    // 1440 in all.
    base.advance(2000);
    EXPECT_EQ(early, 0);
    // A shot waits at most one frame for its wake-up.
    EXPECT_GE(fired, tiles * (400 / (34 + 16)));
    // Busy time runs from 0 to the last start, 133, plus 400, plus one more 34 ms step: 567 ms.
    // That allows at most 567 / 16 + 2 = 37 wake-ups.
    const Ms span = 7 * 19 + 400 + 34;
    EXPECT_LE(frames.wakeUps(), static_cast<std::uint64_t>(span / 16 + 2));
    EXPECT_EQ(base.pendingTimers(), 0);
}

TEST(FrameClock, CallbacksMayRestartCancelOrDestroyTimersOfTheSameFrame)
{
    ManualClock base(0, 0);
    FrameClock frames(base, 16);
    auto a = frames.makeTimer();
    auto b = frames.makeTimer();
    auto c = frames.makeTimer();
    std::string order;
    a->start(10, [&] {
        order += 'a';
        a->start(0, [&] { order += 'A'; }); // waits for the next frame, however short its delay
        // b is destroyed before its shot runs and c is cancelled, so neither letter ever appears.
        b.reset();
        c->cancel();
    });
    b->start(10, [&] { order += 'b'; });
    c->start(10, [&] { order += 'c'; });
    base.advance(10);
    EXPECT_EQ(order, "a");
    // a's new zero-delay shot is held to the next frame, 16 ms after this wake.
    EXPECT_EQ(base.nextDueIn(), 16);
    base.advance(16);
    EXPECT_EQ(order, "aA");
    EXPECT_EQ(frames.pendingShots(), 0);
}
