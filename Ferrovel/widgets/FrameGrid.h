#pragma once

#include "core/Time.h"

namespace ferrovel::FrameGrid {

// Every animation of the process repaints on one grid of frames, 60 a second on the monotonic clock. The
// instants come from the time alone, so widgets that know nothing of each other still land in the same
// frames: a blink, the ticker and flipping tiles then cost one repaint and one flush together instead of
// one each, and on this desktop a frame's fixed cost (waking up, flushing to the display) is most of it.
inline constexpr int perSecond = 60;

// The first instant of the grid at or after t that falls on every n-th frame (n = 2 for 30 a second).
// Instants are whole milliseconds: frame k is at ceil(k × 1000 / 60).
Ms atOrAfter(Ms t, int every = 1);

// The first such instant strictly after now.
inline Ms after(Ms now, int every = 1)
{
    return atOrAfter(saturatingAdd(now, 1), every);
}

} // namespace ferrovel::FrameGrid
