#include "widgets/FrameGrid.h"

#include <algorithm>

namespace ferrovel::FrameGrid {

namespace {

// Division rounding towards minus infinity, for instants before the clock's zero.
Ms floorDiv(Ms a, Ms b)
{
    const Ms q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

Ms instantOf(Ms frame)
{
    // ceil(frame × 1000 / 60)
    return -floorDiv(-frame * 1000, perSecond);
}

} // namespace

Ms atOrAfter(Ms t, int every)
{
    every = std::max(1, every);
    // Frame k is at or after t when k × 1000 > (t − 1) × 60; far from the ends of the range, as clocks are.
    Ms frame = floorDiv((t - 1) * perSecond, 1000) + 1;
    frame = -floorDiv(-frame, every) * every;
    return instantOf(frame);
}

} // namespace ferrovel::FrameGrid
