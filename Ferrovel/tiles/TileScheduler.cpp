#include "tiles/TileScheduler.h"

#include <algorithm>

namespace ferrovel {

TileScheduler::TileScheduler(Clock& clock)
    : clock_(clock)
{
}

// The rule: start at now + delay; while 48 or more reserved flips end strictly after start, move start to
// the earliest of those ends. With the ends kept sorted, that walk stops at the 48th-latest end, so
// the answer is found by one look-up instead of a walk over the list (a board of hundreds of tiles
// appearing at once made the walk cubic).
Ms TileScheduler::reserve(Ms delayMs)
{
    const Ms now = clock_.monotonicMs();
    ends_.erase(ends_.begin(), std::upper_bound(ends_.begin(), ends_.end(), now));

    Ms start = saturatingAdd(now, delayMs);
    const auto later = ends_.end() - std::upper_bound(ends_.begin(), ends_.end(), start);
    if (static_cast<std::size_t>(later) >= maxConcurrent)
        start = ends_[ends_.size() - maxConcurrent];
    const Ms end = saturatingAdd(start, flipMs);
    ends_.insert(std::upper_bound(ends_.begin(), ends_.end(), end), end);
    return start;
}

} // namespace ferrovel
