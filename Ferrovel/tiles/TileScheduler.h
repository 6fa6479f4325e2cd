#pragma once

#include "core/Clock.h"

#include <cstddef>
#include <vector>

namespace ferrovel {

// Staggers flips so that at most maxConcurrent run at any instant; later ones wait for the earliest
// running flip to end and start in batches as slots free up. Main thread only.
class TileScheduler
{
public:
    static constexpr std::size_t maxConcurrent = 48;
    static constexpr Ms flipMs = 400;

    explicit TileScheduler(Clock& clock);

    // The start (monotonic milliseconds) granted to a flip asked for delayMs from now.
    Ms reserve(Ms delayMs);

    Clock& clock() const { return clock_; }
    // End instants of the reserved flips not yet known to be over, in order (pruned at the next
    // reservation).
    const std::vector<Ms>& ends() const { return ends_; }

private:
    Clock& clock_;
    std::vector<Ms> ends_;
};

} // namespace ferrovel
