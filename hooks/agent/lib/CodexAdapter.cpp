/*
 * Connects Codex to the agent interface through one of two mechanisms, chosen anew on each call by
 * reading config.toml: hooks.json in Claude Code's settings shape, or a `notify` program in
 * config.toml when its features switch hooks off or our notify block is already there. install and
 * uninstall branch on hookFile(), so that choice decides whether CodexConfig or SettingsEdit with
 * ClaudeSettings edits the text. eventsFor turns a hook payload, or the notify program's last
 * argument, into at most one event.
 */
#include "CodexAdapter.h"

#include "ClaudeSettings.h"
#include "CodexConfig.h"
#include "CodexHook.h"
#include "HookFiles.h"
#include "Payload.h"
#include "SettingsEdit.h"

#include <cstdlib>

namespace ferrovel {

namespace {

using ClaudeSettings::Document;
using ClaudeSettings::Registration;

// Seconds. The client clamps a SessionEnd hook to 3 s, with a warning at every start for a longer one.
constexpr int timeoutSeconds = 3;

// Built once from CodexHook::events(), with no matcher for any event, and kept static so the
// returned reference stays valid; its size is the event count install reports.
const std::vector<Registration>& registrations()
{
    static const std::vector<Registration> list = [] {
        std::vector<Registration> out;
        for (const auto& event : CodexHook::events())
            out.push_back({event, std::nullopt});
        return out;
    }();
    return list;
}

bool ours(const Document& handler)
{
    // A handler is ours only when its command is the one hookCommand(path, {"codex"}) gives for a
    // binary named like ours.
    return ClaudeSettings::isOurs(handler, {"codex"});
}

// The notify route always counts as one registered event, the single program that runs at each
// turn's end.
AgentAdapter::Edit fromConfig(const CodexConfig::Edit& edit)
{
    AgentAdapter::Edit out;
    out.contents = edit.contents;
    out.changed = edit.changed;
    out.error = edit.error;
    out.events = 1;
    return out;
}

bool endsWith(const std::string& s, std::string_view tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

const AgentName& CodexAdapter::names() const
{
    return *agentNamed("codex");
}

std::string CodexAdapter::configDir() const
{
    const char* home = std::getenv("CODEX_HOME");
    // An empty CODEX_HOME is treated like an unset one.
    return home && *home ? std::string(home) : HookFiles::homeDir() + "/.codex";
}

bool CodexAdapter::usesNotify() const
{
    const auto text = HookFiles::readFile(configDir() + "/config.toml");
    // With no readable config.toml, hooks.json is used.
    if (!text)
        return false;
    std::string error;
    const auto facts = CodexConfig::read(*text, error);
    // A config.toml that is not valid TOML yields no facts and so also falls back to hooks.json;
    // notifyIsOurs keeps uninstall aimed at config.toml even after hooks are switched back on.
    return facts && (facts->hooksOff || facts->notifyIsOurs);
}

std::string CodexAdapter::hookFile() const
{
    return configDir() + (usesNotify() ? "/config.toml" : "/hooks.json");
}

std::vector<Event> CodexAdapter::eventsFor(
    const nlohmann::json& payload, const std::vector<std::string>& words, Ms now) const
{
    // The notify program gets its JSON as its last argument, not on stdin.
    const bool notify = !words.empty() && words[0] == "notify";
    // A notify call needs exactly two words, "notify" and the JSON; any other count gives no
    // event.
    auto event = !notify    ? CodexHook::eventFor(payload, now)
        : words.size() == 2 ? CodexHook::notifyEventFor(Payload::parse(words[1], false), now)
                            : std::nullopt;
    if (!event)
        return {};
    return {std::move(*event)};
}

AgentAdapter::Edit CodexAdapter::install(const std::optional<std::string>& current,
    const std::string& binaryPath, const std::optional<std::string>&) const
{
    // hookFile() reads config.toml again here, so install follows the file as it is now.
    if (endsWith(hookFile(), "/config.toml"))
        return fromConfig(CodexConfig::withNotify(current, binaryPath));
    const auto command = ClaudeSettings::hookCommand(binaryPath, {"codex"});
    // The last argument is the number of events registered; uninstall passes 0.
    return SettingsEdit::apply(
        current, true,
        [&](Document doc) {
            return ClaudeSettings::install(std::move(doc), command, registrations(), ours, timeoutSeconds);
        },
        registrations().size());
}

AgentAdapter::Edit CodexAdapter::uninstall(const std::optional<std::string>& current) const
{
    if (endsWith(hookFile(), "/config.toml"))
        return fromConfig(CodexConfig::withoutNotify(current));
    return SettingsEdit::apply(
        current, false, [](Document doc) { return ClaudeSettings::uninstall(std::move(doc), ours); }, 0);
}

} // namespace ferrovel
