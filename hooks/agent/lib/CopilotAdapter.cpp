#include "CopilotAdapter.h"

#include "ClaudeSettings.h"
#include "CopilotHook.h"
#include "HookFiles.h"

#include <cstdlib>

namespace ferrovel {

namespace {

using ClaudeSettings::Document;

constexpr int timeoutSeconds = 5;

// The registered command names our binary anywhere, with the agent's word and the event it is filed under.
bool isOurs(const Document& entry, const std::string& event)
{
    if (!entry.is_object())
        return false;
    const auto bash = entry.find("bash");
    if (bash == entry.end())
        return false;
    // Our entry is an object of exactly the keys install writes; the command decides whose it is.
    Document asHandler = Document::object();
    asHandler["command"] = *bash;
    return entry.size() == 3 && entry.value("type", Document()) == "command" && entry.contains("timeoutSec")
        && ClaudeSettings::isOurs(asHandler, {"copilot", event});
}

// Whether `doc` is a hook file that holds nothing but entries of ours: then it is ours to replace or
// remove. Anything else in it means the file is someone else's, and it stays as it is.
bool onlyOurs(const Document& doc)
{
    if (!doc.is_object())
        return false;
    for (const auto& [key, value] : doc.items()) {
        if (key == "version")
            continue;
        if (key != "hooks" || !value.is_object())
            return false;
        for (const auto& [event, entries] : value.items()) {
            if (!entries.is_array())
                return false;
            for (const auto& entry : entries)
                if (!isOurs(entry, event))
                    return false;
        }
    }
    return true;
}

// An Edit for `current` that is refused unless the file is ours.
std::optional<AgentAdapter::Edit> refusedUnlessOurs(const std::optional<std::string>& current)
{
    if (!current)
        return std::nullopt;
    AgentAdapter::Edit out;
    std::string why;
    const auto doc = ClaudeSettings::parse(*current, why);
    if (!doc)
        out.error = why;
    else if (!onlyOurs(*doc))
        out.error = "it holds hooks Ferrovel did not write";
    else
        return std::nullopt;
    return out;
}

} // namespace

const std::vector<std::string>& CopilotAdapter::events()
{
    // permissionRequest is left out: it runs for tools approved in advance too, and the
    // "permission_prompt" notification says when the user is really asked.
    static const std::vector<std::string> list
        = {"sessionStart", "userPromptSubmitted", "preToolUse", "postToolUse", "postToolUseFailure",
            "notification", "subagentStart", "agentStop", "errorOccurred", "preCompact", "sessionEnd"};
    return list;
}

const AgentName& CopilotAdapter::names() const
{
    return *agentNamed("copilot");
}

std::string CopilotAdapter::configDir() const
{
    const char* dir = std::getenv("COPILOT_HOME");
    return dir && *dir ? std::string(dir) : HookFiles::homeDir() + "/.copilot";
}

std::string CopilotAdapter::hookFile() const
{
    return configDir() + "/hooks/ferrovel.json";
}

std::vector<Event> CopilotAdapter::eventsFor(
    const nlohmann::json& payload, const std::vector<std::string>& words, Ms now) const
{
    if (words.empty())
        return {};
    return CopilotHook::eventsFor(words[0], payload, now, [](const std::string& path) {
        return CopilotHook::lastAssistantMessageInFile(
            path.starts_with("~/") ? HookFiles::homeDir() + path.substr(1) : path);
    });
}

AgentAdapter::Edit CopilotAdapter::install(const std::optional<std::string>& current,
    const std::string& binaryPath, const std::optional<std::string>&) const
{
    if (auto refused = refusedUnlessOurs(current))
        return *refused;
    Document hooks = Document::object();
    for (const auto& event : events())
        hooks[event] = Document::array({Document {{"type", "command"},
            {"bash", ClaudeSettings::hookCommand(binaryPath, {"copilot", event})},
            {"timeoutSec", timeoutSeconds}}});
    const std::string text = Document {{"version", 1}, {"hooks", std::move(hooks)}}.dump(2) + "\n";
    Edit out;
    out.ownFile = true;
    out.events = events().size();
    out.changed = !current || *current != text;
    out.contents = text;
    return out;
}

AgentAdapter::Edit CopilotAdapter::uninstall(const std::optional<std::string>& current) const
{
    if (auto refused = refusedUnlessOurs(current))
        return *refused;
    Edit out;
    out.ownFile = true;
    out.changed = current.has_value(); // contents absent: our file goes
    return out;
}

} // namespace ferrovel
