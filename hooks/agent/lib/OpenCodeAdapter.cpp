/*
 * Adapts OpenCode to the hook agent: where its config and the plugin file live, and how a
 * forwarded payload becomes an event. install and uninstall only decide the new contents from the
 * current file, and OpenCodePlugin::ourBinary tells our exact text apart from any other file.
 */
#include "OpenCodeAdapter.h"

#include "HookFiles.h"
#include "OpenCodeHook.h"
#include "OpenCodePlugin.h"

#include <cstdlib>

namespace ferrovel {

const AgentName& OpenCodeAdapter::names() const
{
    return *agentNamed("opencode");
}

std::string OpenCodeAdapter::configDir() const
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // XDG_CONFIG_HOME counts only when it is absolute, so unset, empty or "cfg" all fall back to
    // $HOME/.config, giving $HOME/.config/opencode.
    return (config && *config == '/' ? std::string(config) : HookFiles::homeDir() + "/.config") + "/opencode";
}

std::string OpenCodeAdapter::hookFile() const
{
    return configDir() + "/plugins/" + std::string(OpenCodePlugin::fileName);
}

std::vector<Event> OpenCodeAdapter::eventsFor(
    const nlohmann::json& payload, const std::vector<std::string>&, Ms now) const
{
    auto event = OpenCodeHook::eventFor(payload, now);
    if (!event)
        return {};
    return {std::move(*event)};
}

AgentAdapter::Edit OpenCodeAdapter::install(const std::optional<std::string>& current,
    const std::string& binaryPath, const std::optional<std::string>&) const
{
    Edit out;
    out.events = 1;
    if (current && !OpenCodePlugin::ourBinary(*current)) {
        out.error = "a plugin of that name that Ferrovel did not write is there";
        return out;
    }
    out.contents = OpenCodePlugin::text(binaryPath);
    // The optionals are compared, so an identical file already in place reports no change.
    out.changed = current != out.contents;
    return out;
}

AgentAdapter::Edit OpenCodeAdapter::uninstall(const std::optional<std::string>& current) const
{
    Edit out;
    if (!current)
        return out;
    // The contents start as the current file, so a refusal leaves the file as it was found.
    out.contents = current;
    if (!OpenCodePlugin::ourBinary(*current)) {
        out.error = "it was changed since the setup wrote it";
        return out;
    }
    out.contents.reset();
    out.changed = true;
    return out;
}

} // namespace ferrovel
