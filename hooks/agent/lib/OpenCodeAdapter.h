#pragma once

#include "AgentAdapter.h"

namespace ferrovel {

// OpenCode: no hook commands, but JavaScript plugins; ours is a file of its own,
// ${XDG_CONFIG_HOME:-~/.config}/opencode/plugins/ferrovel.js (OpenCodePlugin), that runs
// `ferrovel-hook opencode` for each event it forwards.
class OpenCodeAdapter final : public AgentAdapter
{
public:
    const AgentName& names() const override;
    std::string_view program() const override { return "opencode"; }
    std::string configDir() const override;
    std::string hookFile() const override;
    std::vector<Event> eventsFor(
        const nlohmann::json& payload, const std::vector<std::string>& words, Ms now) const override;
    Edit install(const std::optional<std::string>& current, const std::string& binaryPath,
        const std::optional<std::string>& agentVersion) const override;
    Edit uninstall(const std::optional<std::string>& current) const override;
};

} // namespace ferrovel
