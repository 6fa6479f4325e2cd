#pragma once

#include "core/Event.h"
#include "core/Time.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// Qwen Code's hook payloads as event lines. Its hooks are Claude Code's in shape, with differences that
// decide the row: a permission turned down and a tool interrupted end with no Stop, only with the
// "idle_prompt" notification that comes as soon as the input box is back; the client submits an empty
// prompt by itself each time tool results go back to the model; tools have their own names.
namespace ferrovel::QwenHook {

// The last thing the assistant said in the session whose transcript is at `transcriptPath`.
using LastMessageLookup = std::function<std::optional<std::string>(const std::string& transcriptPath)>;

// The lines one payload stands for, in order. A tool's PreToolUse comes only once the user has allowed
// it: besides the tool's activity, it says the wait for the answer is over.
std::vector<Event> eventsFor(
    const nlohmann::json& payload, Ms now, const LastMessageLookup& lastMessageOf = {});

// A few words on what a tool call does.
std::string toolSummary(const std::string& toolName, const nlohmann::json& toolInput);

} // namespace ferrovel::QwenHook
