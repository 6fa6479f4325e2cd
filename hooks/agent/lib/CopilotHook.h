#pragma once

#include "core/Event.h"
#include "core/Time.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// GitHub Copilot CLI's hook payloads as event lines. Its payloads do not name their event, so the
// registered command does (the hook's first word after the agent's name); they are camelCase; a
// subagent's own events carry the subagent's id as `sessionId` and its parent's as `parentAgentId`; a
// permission the user must answer shows as a "permission_prompt" notification (permissionRequest runs for
// every tool call, approved in advance or not). A session starts with its first prompt, and the client runs
// that prompt's hooks without waiting for the start's, so the start's lines come in either order with the
// prompt's: the start carries the turn too, and whichever comes last leaves the row running.
namespace ferrovel::CopilotHook {

// The last thing the assistant said in the session whose event log is at `transcriptPath`.
using LastMessageLookup = std::function<std::optional<std::string>(const std::string& transcriptPath)>;

std::vector<Event> eventsFor(const std::string& hookEvent, const nlohmann::json& payload, Ms now,
    const LastMessageLookup& lastMessageOf = {});

// A few words on what a tool call does.
std::string toolSummary(const std::string& toolName, const nlohmann::json& toolArgs);

// The last assistant message in the client's session event log (JSON lines, "assistant.message" records
// with the text in data.content), when nothing of the user's came after it.
std::optional<std::string> lastAssistantMessage(std::string_view eventLog);
// Whether the log has come as far as the agentStop hook now running: its record follows the turn's last
// message. Reading the file waits for that a moment before it reads the message.
bool stopLogged(std::string_view eventLog);
std::optional<std::string> lastAssistantMessageInFile(const std::string& path);

} // namespace ferrovel::CopilotHook
