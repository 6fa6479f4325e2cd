#pragma once

#include "core/Event.h"
#include "core/Time.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace ferrovel::ClaudeHook {

// Looks up the session's latest title given the transcript path from the payload.
using TitleLookup = std::function<std::optional<std::string>(const std::string& transcriptPath)>;

// The event line that one hook payload of the coding agent stands for, stamped `now`, or nothing when
// the payload says nothing the board shows (or is not a payload at all).
std::optional<Event> eventFor(const nlohmann::json& payload, Ms now, const TitleLookup& titleOf = {});

// A prompt the agent's harness submits by itself to wake the session for finished background work.
bool isWakeUpPrompt(std::string_view prompt);

// A few words on what a tool call does, for the board's activity text.
std::string toolSummary(const std::string& toolName, const nlohmann::json& toolInput);

} // namespace ferrovel::ClaudeHook
