#pragma once

#include "core/AgentNames.h"
#include "core/Event.h"
#include "core/Time.h"

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrovel {

// One coding agent as ferrovel-hook and the setup see it: where its hooks are configured, how our entries
// go in and come out again, and how its payloads become event lines (`src` its short name, `kind`
// "agent"). Adding an agent is one class of this kind, listed in AgentAdapters.cpp, and its row in
// core/AgentNames.h; the setup script, setup.json, the welcome and the card follow from those two lists.
class AgentAdapter
{
public:
    // What an install or an uninstall makes of the agent's hook file.
    struct Edit
    {
        // The file's new contents; absent: remove the file, which then held nothing but our entries.
        std::optional<std::string> contents;
        bool changed = false; // false: leave the file exactly as it is
        std::string error; // not empty: the file's shape does not allow the change
        std::size_t events = 0; // how many events the installed hooks cover
        bool ownFile = false; // the file is Ferrovel's alone: no backup of it is kept
    };

    virtual ~AgentAdapter() = default;

    // The agent's entry in the shared table: short name, name as users read it.
    virtual const AgentName& names() const = 0;
    std::string_view id() const { return names().id; }

    // The program on PATH when the agent is installed.
    virtual std::string_view program() const = 0;
    // The agent's own folder (its settings, its sessions), there once the agent has run.
    virtual std::string configDir() const = 0;
    // The one file our entries go in; editing follows a link there to the file it names.
    virtual std::string hookFile() const = 0;
    // Whether install wants the installed version (the first line of `program --version`) to choose the
    // events it registers.
    virtual bool gatesOnVersion() const { return false; }

    // The event lines one payload stands for, stamped `now`, in order: usually one, none when the board has
    // nothing to show for it. `words` are the hook's command-line words after the agent's short name.
    virtual std::vector<Event> eventsFor(
        const nlohmann::json& payload, const std::vector<std::string>& words, Ms now) const = 0;

    // The hook file with our entries for the hook program at `binaryPath` added (replacing ours from
    // before) or removed. `current` is the file's contents, absent when there is none.
    virtual Edit install(const std::optional<std::string>& current, const std::string& binaryPath,
        const std::optional<std::string>& agentVersion) const = 0;
    virtual Edit uninstall(const std::optional<std::string>& current) const = 0;
};

// Every agent, in the order setup goes through them and the welcome lists them.
const std::vector<const AgentAdapter*>& agentAdapters();
// The adapter whose short name is `id`, or null.
const AgentAdapter* adapterFor(std::string_view id);

} // namespace ferrovel
