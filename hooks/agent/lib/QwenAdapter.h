#pragma once

#include "AgentAdapter.h"

namespace ferrovel {

// Qwen Code: hooks in ${QWEN_HOME:-~/.qwen}/settings.json, shaped like Claude Code's; its command runs
// `ferrovel-hook qwen`.
class QwenAdapter final : public AgentAdapter
{
public:
    const AgentName& names() const override;
    std::string_view program() const override { return "qwen"; }
    std::string configDir() const override;
    std::string hookFile() const override;
    std::vector<Event> eventsFor(
        const nlohmann::json& payload, const std::vector<std::string>& words, Ms now) const override;
    Edit install(const std::optional<std::string>& current, const std::string& binaryPath,
        const std::optional<std::string>& agentVersion) const override;
    Edit uninstall(const std::optional<std::string>& current) const override;
};

} // namespace ferrovel
