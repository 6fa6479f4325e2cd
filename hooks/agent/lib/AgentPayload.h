#pragma once

#include "core/Event.h"
#include "core/Time.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// What the mappings of the agents besides Claude Code share: reading a payload's fields, and the
// frame of an event line (the agent's short name as `src`, the session as `id`, its folder).
namespace ferrovel::AgentPayload {

// The string at `key`; nothing when `object` is no object or the value is no string.
std::optional<std::string> stringAt(const nlohmann::json& object, std::string_view key);
std::string stringOr(const nlohmann::json& object, std::string_view key);
// The value at `key` read in place, or an empty object.
const nlohmann::json& objectAt(const nlohmann::json& object, std::string_view key);

// The text ends with a question mark, once trailing space is gone.
bool endsWithQuestion(std::string_view text);

// An agent event of `src` for session `id`, stamped `now`, in `folder` when there is one.
Event agentEvent(std::string_view src, std::string id, std::optional<std::string> folder, Event::Name name, Ms now);

} // namespace ferrovel::AgentPayload
