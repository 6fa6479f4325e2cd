#pragma once

#include <array>
#include <string>
#include <string_view>

namespace ferrovel {

// The coding agents Ferrovel knows, by the short name their hook writes as `src` and the setup records.
// The hook program adds how each one is configured and how its payloads read; this table is what the
// application itself needs to talk about them.
struct AgentName
{
    std::string_view id; // "qwen": the `src` of its lines, its key in setup.json
    std::string_view name; // "Qwen Code": as its users call it, in setup's messages
    std::string_view hooks; // "Qwen hooks": the welcome's check and the card's warning
    // How its hook's wait notes name it ("Qwen Code needs your permission…"); the row, which shows the
    // agent already, leaves that word out.
    std::string_view speaker;
};

inline constexpr std::array<AgentName, 6> agentNames = {{
    {"claude", "Claude Code", "Claude hooks", "Claude"},
    {"copilot", "Copilot CLI", "Copilot hooks", "Copilot"},
    {"qwen", "Qwen Code", "Qwen hooks", "Qwen Code"},
    {"gemini", "Gemini CLI", "Gemini hooks", "Gemini CLI"},
    {"codex", "Codex", "Codex hooks", "Codex"},
    {"opencode", "OpenCode", "OpenCode plugin", "OpenCode"},
}};

// The entry for `id`, or nothing for an agent this build does not know.
const AgentName* agentNamed(std::string_view id);

// What the welcome and the card call the hooks of agent `id`; a name a newer setup wrote is shown as it is.
std::string agentHooksLabel(std::string_view id);

} // namespace ferrovel
