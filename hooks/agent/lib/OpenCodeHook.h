#pragma once

#include "core/Event.h"
#include "core/Time.h"

#include <nlohmann/json.hpp>
#include <optional>

// OpenCode's events as event lines. OpenCode runs no hook commands; our plugin (OpenCodePlugin.h) hands
// each event it forwards to ferrovel-hook as one JSON object: `hook_event_name` (the bus event or plugin
// hook, e.g. "session.idle", "tool.execute.before"), `session_id`, `cwd`, `properties` (the event's own
// fields; for tool hooks `tool`, `args` and the result's `metadata`), and what the plugin remembers of
// the turn: `last_assistant_message`, and `turn_error` (the error that ended it, if one did).
namespace ferrovel::OpenCodeHook {

std::optional<Event> eventFor(const nlohmann::json& payload, Ms now);

} // namespace ferrovel::OpenCodeHook
