#include "tiles/TileScheduler.h"

#include "ManualClock.h"
#include "QtPrinters.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using namespace ferrovel;
using ferrovel::testing::ManualClock;

TEST(TileScheduler, AllowsFortyEightFlipsAtOnceAndStartsTheRestInBatches)
{
    ManualClock clock;
    TileScheduler scheduler(clock);
    const Ms t = clock.monotonicMs();
    struct Case
    {
        int first, last; // request numbers, from 1
        Ms start;
    };
    int request = 0;
    for (const Case& c : {Case {1, 48, t}, Case {49, 96, t + 400}, Case {97, 97, t + 800}}) {
        for (; request < c.last; ++request)
            ASSERT_EQ(scheduler.reserve(0), c.start) << "request " << request + 1;
    }
}

TEST(TileScheduler, ADelayedRequestStartsAfterItsDelayWhileSlotsAreFree)
{
    ManualClock clock;
    TileScheduler scheduler(clock);
    for (int i = 0; i < 47; ++i)
        scheduler.reserve(0);
    EXPECT_EQ(scheduler.reserve(250), clock.monotonicMs() + 250);
    // A full house ending before the delay is over does not hold it back.
    EXPECT_EQ(scheduler.reserve(500), clock.monotonicMs() + 500);
}

TEST(TileScheduler, OnlyFlipsStillRunningAtTheStartCount)
{
    ManualClock clock;
    TileScheduler scheduler(clock);
    const Ms t = clock.monotonicMs();
    for (int i = 0; i < 48; ++i)
        scheduler.reserve(0);
    // 48 flips end at t + 400: a request for t + 400 is free to start then, one for t + 399 is not.
    EXPECT_EQ(scheduler.reserve(400), t + 400);
    EXPECT_EQ(scheduler.reserve(399), t + 400);
    // Once they are over, they are pruned at the next reservation.
    clock.advance(400);
    EXPECT_EQ(scheduler.reserve(0), t + 400);
    EXPECT_EQ(scheduler.ends().size(), 3u);
}

// The straightforward form of the rule, to check the scheduler against on mixed requests.
static Ms walkReference(std::vector<Ms>& ends, Ms now, Ms delay)
{
    std::erase_if(ends, [now](Ms e) { return e <= now; });
    Ms start = now + delay;
    for (;;) {
        std::vector<Ms> later;
        for (Ms e : ends)
            if (e > start)
                later.push_back(e);
        if (later.size() < TileScheduler::maxConcurrent)
            break;
        start = *std::min_element(later.begin(), later.end());
    }
    ends.push_back(start + TileScheduler::flipMs);
    return start;
}

TEST(TileScheduler, AgreesWithWalkingTheEndsOneByOne)
{
    ManualClock clock;
    TileScheduler scheduler(clock);
    std::vector<Ms> reference;
    std::uint32_t x = 12345; // a fixed pseudo-random sequence of delays and pauses
    for (int i = 0; i < 3000; ++i) {
        x = x * 1664525u + 1013904223u;
        const Ms delay = (x >> 8) % 700;
        if ((x >> 20) % 16 == 0)
            clock.advance((x >> 4) % 300);
        ASSERT_EQ(scheduler.reserve(delay), walkReference(reference, clock.monotonicMs(), delay)) << i;
    }
}
