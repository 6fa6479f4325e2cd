#include "QwenAdapter.h"

#include "ClaudeSettings.h"
#include "HookFiles.h"
#include "QwenHook.h"
#include "SettingsEdit.h"
#include "Transcript.h"

#include <cstdlib>

namespace ferrovel {

namespace {

using ClaudeSettings::Document;
using ClaudeSettings::Registration;

// Milliseconds: Qwen Code reads a command hook's timeout of 1000 or more as milliseconds in every version,
// and a smaller one as seconds only in newer ones.
constexpr int timeoutMs = 5000;

// The events whose payloads change the row. The permission prompt notification only repeats what
// PermissionRequest said; the idle one is the only end of a turn that was turned down or interrupted.
const std::vector<Registration>& registrations()
{
    static const std::vector<Registration> list = {
        {"SessionStart", std::nullopt},
        {"UserPromptSubmit", std::nullopt},
        {"PreToolUse", std::nullopt},
        {"PermissionRequest", std::nullopt},
        {"PostToolUse", std::nullopt},
        {"PostToolUseFailure", std::nullopt},
        {"SubagentStart", std::nullopt},
        {"Stop", std::nullopt},
        {"StopFailure", std::nullopt},
        {"Notification", "idle_prompt"},
        {"PreCompact", "auto"},
        {"SessionEnd", std::nullopt},
    };
    return list;
}

bool ours(const Document& handler)
{
    return ClaudeSettings::isOurs(handler, {"qwen"});
}

} // namespace

const AgentName& QwenAdapter::names() const
{
    return *agentNamed("qwen");
}

std::string QwenAdapter::configDir() const
{
    const char* dir = std::getenv("QWEN_HOME");
    return dir && *dir ? std::string(dir) : HookFiles::homeDir() + "/.qwen";
}

std::string QwenAdapter::hookFile() const
{
    return configDir() + "/settings.json";
}

std::vector<Event> QwenAdapter::eventsFor(
    const nlohmann::json& payload, const std::vector<std::string>&, Ms now) const
{
    return QwenHook::eventsFor(
        payload, now, [](const std::string& path) { return Transcript::lastAssistantTextInFile(path); });
}

AgentAdapter::Edit QwenAdapter::install(const std::optional<std::string>& current,
    const std::string& binaryPath, const std::optional<std::string>&) const
{
    const auto command = ClaudeSettings::hookCommand(binaryPath, {"qwen"});
    return SettingsEdit::apply(
        current, true,
        [&](Document doc) {
            return ClaudeSettings::install(std::move(doc), command, registrations(), ours, timeoutMs);
        },
        registrations().size());
}

AgentAdapter::Edit QwenAdapter::uninstall(const std::optional<std::string>& current) const
{
    return SettingsEdit::apply(
        current, false, [](Document doc) { return ClaudeSettings::uninstall(std::move(doc), ours); }, 0);
}

} // namespace ferrovel
