/*
 * Holds calls in one open batch whose due time is fixed when it opens. It also tracks when the
 * last non-empty batch went out, so the next batch is paced a window after it.
 */
#include "core/AnnouncementPlanner.h"

#include <algorithm>

namespace ferrovel {

AnnouncementPlanner::Decision AnnouncementPlanner::submit(const Candidate& candidate, Ms now)
{
    pending.push_back(candidate);
    // Later calls join the open batch and leave its due time unchanged.
    if (flushAt)
        return {*flushAt, false};
    Ms until = saturatingAdd(now, coalesceMs);
    if (lastSpokeAt)
        until = std::max(until, saturatingAdd(*lastSpokeAt, windowMs));
    flushAt = until;
    return {until, true};
}

std::vector<Candidate> AnnouncementPlanner::flush(
    Ms now, const std::function<bool(const Candidate&)>& relevant)
{
    std::vector<Candidate> kept;
    for (Candidate& c : pending) {
        if (relevant(c))
            kept.push_back(std::move(c));
    }
    pending.clear();
    flushAt.reset();
    if (kept.empty())
        return kept;
    spokeBefore = lastSpokeAt;
    lastSpokeAt = now;
    return kept;
}

void AnnouncementPlanner::unspend()
{
    lastSpokeAt = spokeBefore;
}

std::optional<Ms> AnnouncementPlanner::nextSpeakAt() const
{
    if (!lastSpokeAt)
        return std::nullopt;
    return saturatingAdd(*lastSpokeAt, windowMs);
}

} // namespace ferrovel
