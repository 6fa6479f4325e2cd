#pragma once

#include "AgentAdapter.h"

namespace ferrovel {

// Claude Code: hooks in ${CLAUDE_CONFIG_DIR:-~/.claude}/settings.json, payloads mapped by ClaudeHook, the
// events chosen by the installed version (ClaudeSettings). Its command runs ferrovel-hook with no words.
class ClaudeAdapter final : public AgentAdapter
{
public:
    const AgentName& names() const override;
    std::string_view program() const override { return "claude"; }
    std::string configDir() const override;
    std::string hookFile() const override;
    bool gatesOnVersion() const override { return true; }
    std::vector<Event> eventsFor(
        const nlohmann::json& payload, const std::vector<std::string>& words, Ms now) const override;
    Edit install(const std::optional<std::string>& current, const std::string& binaryPath,
        const std::optional<std::string>& agentVersion) const override;
    Edit uninstall(const std::optional<std::string>& current) const override;
};

} // namespace ferrovel
