#pragma once

#include "core/Event.h"
#include "core/Time.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// Gemini CLI's hooks (settings.json; the events of its bundled hooks reference) as event lines.
namespace ferrovel::GeminiHook {

// The events setup registers, in order. The model and tool-selection events are left out: they carry
// the whole conversation, fire per streamed chunk, and say nothing the board shows.
const std::vector<std::string>& events();

// The event line one payload stands for, stamped `now`, or nothing when the board has nothing to show.
std::optional<Event> eventFor(const nlohmann::json& payload, Ms now);

// A few words on a tool call, in the words used for Claude Code's tools.
std::string toolSummary(const std::string& toolName, const nlohmann::json& toolInput);

} // namespace ferrovel::GeminiHook
