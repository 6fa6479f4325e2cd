#pragma once

#include "AgentAdapter.h"

namespace ferrovel {

// Codex: lifecycle hooks in ${CODEX_HOME:-~/.codex}/hooks.json (Claude Code's shape, timeouts in
// seconds), each command running `ferrovel-hook codex`. Where config.toml switches the hooks off, the
// `notify` program in config.toml instead (CodexConfig), which reports the end of each turn only.
class CodexAdapter final : public AgentAdapter
{
public:
    const AgentName& names() const override;
    std::string_view program() const override { return "codex"; }
    std::string configDir() const override;
    // hooks.json; config.toml where that switches the hooks off or already holds our notify block.
    std::string hookFile() const override;
    std::vector<Event> eventsFor(
        const nlohmann::json& payload, const std::vector<std::string>& words, Ms now) const override;
    Edit install(const std::optional<std::string>& current, const std::string& binaryPath,
        const std::optional<std::string>& agentVersion) const override;
    Edit uninstall(const std::optional<std::string>& current) const override;

private:
    bool usesNotify() const;
};

} // namespace ferrovel
