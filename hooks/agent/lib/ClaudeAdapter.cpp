/*
 * Adapts Claude to AgentAdapter: its settings file sits under its config folder, and its payloads
 * are mapped by ClaudeHook with titles read from transcripts. Install and uninstall run
 * ClaudeSettings transforms on settings.json through SettingsEdit::apply.
 */
#include "ClaudeAdapter.h"

#include "ClaudeHook.h"
#include "ClaudeSettings.h"
#include "HookFiles.h"
#include "SettingsEdit.h"
#include "Transcript.h"

#include <cstdlib>

namespace ferrovel {

const AgentName& ClaudeAdapter::names() const
{
    return *agentNamed("claude");
}

std::string ClaudeAdapter::configDir() const
{
    const char* dir = std::getenv("CLAUDE_CONFIG_DIR");
    // An unset or empty CLAUDE_CONFIG_DIR falls back to .claude in the home folder.
    return dir && *dir ? std::string(dir) : HookFiles::homeDir() + "/.claude";
}

std::string ClaudeAdapter::hookFile() const
{
    return configDir() + "/settings.json";
}

std::vector<Event> ClaudeAdapter::eventsFor(
    const nlohmann::json& payload, const std::vector<std::string>&, Ms now) const
{
    // The lookup reads the transcript file the payload names, so a resume event can carry the
    // session's latest title.
    auto event = ClaudeHook::eventFor(
        payload, now, [](const std::string& path) { return Transcript::latestTitleInFile(path); });
    if (!event)
        return {};
    return {std::move(*event)};
}

AgentAdapter::Edit ClaudeAdapter::install(const std::optional<std::string>& current,
    const std::string& binaryPath, const std::optional<std::string>& agentVersion) const
{
    // A version text that parses to nothing leaves eventsFor with no version, which registers
    // every gated event.
    const auto version = agentVersion ? ClaudeSettings::parseVersion(*agentVersion) : std::nullopt;
    const auto events = ClaudeSettings::eventsFor(version);
    const auto command = ClaudeSettings::hookCommand(binaryPath);
    return SettingsEdit::apply(
        current, true,
        [&](ClaudeSettings::Document doc) {
            return ClaudeSettings::install(std::move(doc), command, events);
        },
        events.size());
}

AgentAdapter::Edit ClaudeAdapter::uninstall(const std::optional<std::string>& current) const
{
    return SettingsEdit::apply(
        current, false,
        [](ClaudeSettings::Document doc) { return ClaudeSettings::uninstall(std::move(doc)); }, 0);
}

} // namespace ferrovel
