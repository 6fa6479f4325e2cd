/*
 * Connects Gemini CLI to the hook setup. It gives the settings path, turns each payload into at
 * most one event through GeminiHook, and adds or removes the hook entries in settings.json with
 * the Claude Code settings editor. install registers one entry for each of GeminiHook's events.
 * Both edits go through SettingsEdit::apply, which takes the file's current text and a change to
 * the parsed document.
 */
#include "GeminiAdapter.h"

#include "ClaudeSettings.h"
#include "GeminiHook.h"
#include "HookFiles.h"
#include "SettingsEdit.h"

#include <cstdlib>

namespace ferrovel {

namespace {

using ClaudeSettings::Document;
using ClaudeSettings::Registration;

// Milliseconds. The hook takes a few of them; the margin is for a machine that stalls, when a cut-off
// hook would lose its line.
constexpr int timeoutMs = 10000;

const std::vector<Registration>& registrations()
{
    // Built once, on first use, with the second member of each registration left empty.
    static const std::vector<Registration> list = [] {
        std::vector<Registration> out;
        for (const auto& event : GeminiHook::events())
            out.push_back({event, std::nullopt});
        return out;
    }();
    return list;
}

// A handler counts as ours by the gemini word of its command, so uninstall removes only those
// handlers and keeps the user's.
bool ours(const Document& handler)
{
    return ClaudeSettings::isOurs(handler, {"gemini"});
}

} // namespace

const AgentName& GeminiAdapter::names() const
{
    return *agentNamed("gemini");
}

std::string GeminiAdapter::configDir() const
{
    const char* home = std::getenv("GEMINI_CLI_HOME");
    // An unset or empty GEMINI_CLI_HOME falls back to the home folder, with /.gemini added in both
    // cases.
    return (home && *home ? std::string(home) : HookFiles::homeDir()) + "/.gemini";
}

std::string GeminiAdapter::hookFile() const
{
    return configDir() + "/settings.json";
}

std::vector<Event> GeminiAdapter::eventsFor(
    const nlohmann::json& payload, const std::vector<std::string>&, Ms now) const
{
    auto event = GeminiHook::eventFor(payload, now);
    if (!event)
        return {};
    return {std::move(*event)};
}

AgentAdapter::Edit GeminiAdapter::install(const std::optional<std::string>& current,
    const std::string& binaryPath, const std::optional<std::string>&) const
{
    const auto command = ClaudeSettings::hookCommand(binaryPath, {"gemini"});
    return SettingsEdit::apply(
        current, true,
        [&](Document doc) {
            return ClaudeSettings::install(std::move(doc), command, registrations(), ours, timeoutMs);
        },
        registrations().size());
}

AgentAdapter::Edit GeminiAdapter::uninstall(const std::optional<std::string>& current) const
{
    return SettingsEdit::apply(
        current, false, [](Document doc) { return ClaudeSettings::uninstall(std::move(doc), ours); }, 0);
}

} // namespace ferrovel
