/*
 * Shared helpers for agent mappings: a test for a trailing question and the common frame of an
 * agent event line.
 */
#include "AgentPayload.h"

namespace ferrovel::AgentPayload {

bool questionAtEnd(std::string_view text)
{
    // Empty or all-whitespace text yields npos, so it counts as no question.
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return last != std::string_view::npos && text[last] == '?';
}

Event agentEvent(
    std::string_view src, std::string id, std::optional<std::string> folder, Event::Name name, Ms now)
{
    Event e;
    e.ts = now;
    e.src = std::string(src);
    e.id = std::move(id);
    e.kind = "agent";
    e.folder = std::move(folder);
    e.event = name;
    return e;
}

} // namespace ferrovel::AgentPayload
