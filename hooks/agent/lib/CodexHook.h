#pragma once

#include "core/Event.h"
#include "core/Time.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// Codex's lifecycle hooks ($CODEX_HOME/hooks.json, Claude Code's shape) and its `notify` program (one
// JSON argument at the end of each turn) as event lines.
namespace ferrovel::CodexHook {

// The events setup registers in hooks.json, in order.
const std::vector<std::string>& events();

// The event line one hook payload stands for, stamped `now`, or nothing when the board has nothing to show.
std::optional<Event> eventFor(const nlohmann::json& payload, Ms now);

// The same for the JSON the client hands its `notify` program, where hooks are off.
std::optional<Event> notifyEventFor(const nlohmann::json& notification, Ms now);

} // namespace ferrovel::CodexHook
