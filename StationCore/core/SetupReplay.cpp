/*
 * Builds the three made-up agent events that replay a fresh setup on the board, and decides
 * whether a given setup time still needs that replay. All three events share one id made from the
 * setup time, and at reads that time back out of such an id.
 */
#include "core/SetupReplay.h"

#include "core/DecimalText.h"

namespace ferrovel::SetupReplay {

namespace {

constexpr std::string_view prefix = "setup-";

Event agentEvent(Ms ts, const std::string& setupID, Event::Name name)
{
    Event e;
    e.v = 1;
    e.ts = ts;
    e.src = "claude";
    e.id = setupID;
    e.event = name;
    e.kind = "agent";
    e.label = std::string(label);
    return e;
}

} // namespace

std::string id(Ms at)
{
    return std::string(prefix) + std::to_string(at);
}

std::vector<Event> events(Ms at)
{
    const std::string setupID = id(at);
    // Saturating, so a setup time near the lowest Ms still gives a start in range.
    const Ms start = saturatingSub(at, runMs);
    return {agentEvent(start, setupID, Event::Name::start), agentEvent(start, setupID, Event::Name::resume),
        agentEvent(at, setupID, Event::Name::stop)};
}

std::optional<Ms> at(std::string_view fromID)
{
    if (!fromID.starts_with(prefix))
        return std::nullopt;
    return readDecimalInt64(fromID.substr(prefix.size()));
}

bool shouldReplay(std::optional<Ms> setupAt, Ms now, std::optional<Ms> lastReplayedAt)
{
    if (!setupAt)
        return false;
    if (saturatingSub(now, *setupAt) > maxAgeMs)
        return false;
    return !lastReplayedAt || *lastReplayedAt != *setupAt;
}

} // namespace ferrovel::SetupReplay
