#pragma once

#include "AgentAdapter.h"

namespace ferrovel {

// Gemini CLI: hooks in ${GEMINI_CLI_HOME:-~}/.gemini/settings.json, Claude Code's shape with timeouts in
// milliseconds; each command runs `ferrovel-hook gemini`, the payloads naming their event.
class GeminiAdapter final : public AgentAdapter
{
public:
    const AgentName& names() const override;
    std::string_view program() const override { return "gemini"; }
    std::string configDir() const override;
    std::string hookFile() const override;
    std::vector<Event> eventsFor(
        const nlohmann::json& payload, const std::vector<std::string>& words, Ms now) const override;
    Edit install(const std::optional<std::string>& current, const std::string& binaryPath,
        const std::optional<std::string>& agentVersion) const override;
    Edit uninstall(const std::optional<std::string>& current) const override;
};

} // namespace ferrovel
