#include "tiles/TileScheduler.h"

#include "widgets/UiClock.h"

#include <algorithm>
#include <limits>

namespace ferrovel {

TileScheduler::TileScheduler(Clock& clock)
    : clock_(clock)
{
}

TileScheduler& TileScheduler::shared()
{
    static TileScheduler scheduler(uiClock());
    return scheduler;
}

Ms TileScheduler::reserve(Ms delayMs)
{
    const Ms now = clock_.monotonicMs();
    std::erase_if(ends_, [now](Ms end) { return end <= now; });

    Ms start = saturatingAdd(now, delayMs);
    for (;;) {
        std::size_t later = 0;
        Ms earliest = std::numeric_limits<Ms>::max();
        for (Ms end : ends_) {
            if (end > start) {
                ++later;
                earliest = std::min(earliest, end);
            }
        }
        if (later < maxConcurrent)
            break;
        // Strictly later than start, so each round leaves at least one fewer end after it: the loop ends.
        start = earliest;
    }
    ends_.push_back(saturatingAdd(start, flipMs));
    return start;
}

} // namespace ferrovel
