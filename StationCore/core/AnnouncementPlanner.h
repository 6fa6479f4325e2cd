#pragma once

#include "core/Candidate.h"
#include "core/Time.h"

#include <functional>
#include <optional>
#include <vector>

namespace ferrovel {

// Collects calls into batches and paces them. A batch opens with its first call, stays open coalesceMs
// (counted from that call, not sliding), and is never due sooner than windowMs after the last batch that
// was handed out for speaking. No clock: the owner passes now and runs the timer the planner asks for.
struct AnnouncementPlanner
{
    static constexpr Ms windowMs = 60'000;
    static constexpr Ms coalesceMs = 3'000;

    struct Decision
    {
        Ms until = 0;
        // Only for the call that opened the batch: the owner must now arrange a flush at until.
        bool startTimer = false;

        bool operator==(const Decision&) const = default;
    };

    std::optional<Ms> lastSpokeAt;
    std::vector<Candidate> pending;
    std::optional<Ms> flushAt;
    // lastSpokeAt as it was before the last non-empty flush, so that flush can be taken back.
    std::optional<Ms> spokeBefore;

    Decision submit(const Candidate& candidate, Ms now);

    // Closes the open batch and returns its still-relevant calls in submission order. A batch in which
    // nothing is relevant does not start a new window.
    std::vector<Candidate> flush(Ms now, const std::function<bool(const Candidate&)>& relevant);

    // Takes back the last non-empty flush's effect on the window (the batch ended up not heard).
    void unspend();

    // When the voice may speak again; nothing before the first spoken batch.
    std::optional<Ms> nextSpeakAt() const;

    bool operator==(const AnnouncementPlanner&) const = default;
};

} // namespace ferrovel
