#pragma once

#include "AgentAdapter.h"

namespace ferrovel {

// GitHub Copilot CLI: every *.json in ${COPILOT_HOME:-~/.copilot}/hooks/ is a hook file of the user's, so
// ours is a file of its own there, ferrovel.json, rather than entries in a file of the user's. Each of its
// commands runs `ferrovel-hook copilot EVENT`, since the payloads do not name their event.
class CopilotAdapter final : public AgentAdapter
{
public:
    const AgentName& names() const override;
    std::string_view program() const override { return "copilot"; }
    std::string configDir() const override;
    std::string hookFile() const override;
    std::vector<Event> eventsFor(
        const nlohmann::json& payload, const std::vector<std::string>& words, Ms now) const override;
    Edit install(const std::optional<std::string>& current, const std::string& binaryPath,
        const std::optional<std::string>& agentVersion) const override;
    Edit uninstall(const std::optional<std::string>& current) const override;

    // The events registered, in the file's order.
    static const std::vector<std::string>& events();
};

} // namespace ferrovel
