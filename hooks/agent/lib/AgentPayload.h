#pragma once

#include "core/Event.h"
#include "core/Time.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// What every agent's mapping shares besides PayloadFields: the frame of an event line (the agent's short
// name as `src`, the session as `id`, its folder), and a question at a turn's end.
namespace ferrovel::AgentPayload {

// The text ends with a question mark, once trailing space is gone.
bool questionAtEnd(std::string_view text);

// An agent event of `src` for session `id`, stamped `now`, in `folder` when there is one.
Event agentEvent(
    std::string_view src, std::string id, std::optional<std::string> folder, Event::Name name, Ms now);

} // namespace ferrovel::AgentPayload
