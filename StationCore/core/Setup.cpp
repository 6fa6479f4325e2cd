/*
 * Reads the JSON setup record and turns it into what the app asks about: whether setup is missing,
 * outdated or done, which agents are hooked, and the shell command that runs the script. decode
 * insists on four fields and takes the rest as optional. As a result, state treats any unreadable
 * or incomplete record as missing rather than outdated.
 */
#include "core/Setup.h"

#include "core/JsonIntegers.h"

#include <nlohmann/json.hpp>

namespace ferrovel::Setup {

namespace {

std::optional<std::int64_t> integerField(const nlohmann::ordered_json& object, const char* key)
{
    const auto it = object.find(key);
    // Because of exactInt64, a value of 1.0 or the string "1" leaves the field absent, and decode
    // then rejects the whole record.
    return it == object.end() ? std::nullopt : exactInt64(*it);
}

std::optional<bool> boolField(const nlohmann::ordered_json& object, const char* key)
{
    const auto it = object.find(key);
    // Only a JSON true or false counts; 0, 1 or "true" give nothing.
    if (it == object.end() || !it->is_boolean())
        return std::nullopt;
    return it->get<bool>();
}

std::optional<AgentSetup::State> agentState(const nlohmann::ordered_json& value)
{
    if (!value.is_string())
        return std::nullopt;
    const auto& text = value.get_ref<const std::string&>();
    if (text == "installed")
        return AgentSetup::State::installed;
    if (text == "failed")
        return AgentSetup::State::failed;
    if (text == "absent")
        return AgentSetup::State::absent;
    // An unknown state text gives nothing, and agentsField drops that agent.
    return std::nullopt;
}

std::optional<std::vector<AgentSetup>> agentsField(const nlohmann::ordered_json& object)
{
    const auto it = object.find("agents");
    // No agents object, or a value of another type, gives nothing, which agentsFound reads as a
    // record that knows only claude; an empty object gives an empty list.
    if (it == object.end() || !it->is_object())
        return std::nullopt;
    std::vector<AgentSetup> agents;
    for (const auto& [id, value] : it->items())
        if (const auto state = agentState(value); state && !id.empty())
            agents.push_back({id, *state});
    return agents;
}

} // namespace

std::optional<SetupInfo> decode(std::string_view bytes)
{
    // Ordered, so that the agents keep the order the script wrote them in.
    const auto doc = nlohmann::ordered_json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!doc.is_object())
        return std::nullopt;
    const auto version = integerField(doc, "setupVersion");
    const auto claude = boolField(doc, "claude");
    const auto zsh = boolField(doc, "zsh");
    const auto at = integerField(doc, "at");
    if (!version || !claude || !zsh || !at)
        return std::nullopt;
    // bash and fish came later and are optional: a file without them, or with a value that is no
    // boolean, still tells what it knows about the other hooks.
    return SetupInfo {
        *version, *claude, *zsh, *at, boolField(doc, "bash"), boolField(doc, "fish"), agentsField(doc)};
}

std::vector<AgentSetup> agentsFound(const SetupInfo& info)
{
    // A record without agents knows only claude's hook flag: true reports claude installed and
    // false reports it failed.
    if (!info.agents)
        return {{"claude", info.claude ? AgentSetup::State::installed : AgentSetup::State::failed}};
    std::vector<AgentSetup> found;
    for (const auto& agent : *info.agents)
        if (agent.state != AgentSetup::State::absent)
            found.push_back(agent);
    return found;
}

SetupState state(std::optional<std::string_view> bytes, std::int64_t required)
{
    if (!bytes)
        return SetupState::missing();
    const std::optional<SetupInfo> info = decode(*bytes);
    if (!info)
        return SetupState::missing();
    // Example: with required 3, setupVersion 2 is outdated, while 3 or 4 is ok.
    return info->setupVersion >= required ? SetupState::ok(*info) : SetupState::outdated(*info);
}

bool needsMove(std::string_view bundlePath)
{
    // A translocated bundle is matched anywhere in the path; a bundle on a mounted volume is
    // matched only at the root.
    return bundlePath.find("/AppTranslocation/") != std::string_view::npos
        || bundlePath.starts_with("/Volumes/");
}

std::string shellQuote(std::string_view text)
{
    std::string out = "'";
    for (char c : text) {
        // A single quote closes the quoted text, adds an escaped quote and reopens it, so it's
        // becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += '\'';
    return out;
}

std::string installCommand(std::string_view resourcesFolder)
{
    // Joined as a path: a trailing slash on the folder does not double up (the root stays "/").
    while (resourcesFolder.size() > 1 && resourcesFolder.ends_with('/'))
        resourcesFolder.remove_suffix(1);
    std::string path(resourcesFolder);
    if (!path.ends_with('/'))
        path += '/';
    path += scriptPath;
    return shellQuote(path);
}

std::string uninstallCommand(std::string_view resourcesFolder)
{
    // The flag stays outside the quotes, so the shell passes it as an argument of its own.
    return installCommand(resourcesFolder) + " --uninstall";
}

} // namespace ferrovel::Setup
