/*
 * Turns a batch of calls into one notification title and body.
 */
#include "core/CallNotification.h"

#include "core/AnnouncementBuilder.h"

#include <algorithm>

namespace ferrovel::CallNotification {

std::optional<Content> content(const std::vector<Candidate>& batch)
{
    if (batch.empty())
        return std::nullopt;
    auto has = [](Outcome o) { return [o](const Candidate& c) { return c.outcome == o; }; };
    const auto waiting = std::count_if(batch.begin(), batch.end(), has(Outcome::wait));

    Content out;
    // Waiting calls decide the title first, so two waits and one cancellation read "2 agents need
    // you"; a cancellation wins over "Departed" only when nothing waits.
    if (waiting >= 2)
        out.title = std::to_string(waiting) + " agents need you";
    else if (waiting == 1)
        out.title = "An agent needs you";
    else if (std::any_of(batch.begin(), batch.end(), has(Outcome::cancelled)))
        out.title = "Cancelled";
    else
        out.title = "Departed";
    // The body covers every call in the batch, not only the ones the title counts.
    out.body = plainText(AnnouncementBuilder::transcript(AnnouncementBuilder::plan(batch)));
    return out;
}

} // namespace ferrovel::CallNotification
