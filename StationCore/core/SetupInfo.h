#pragma once

#include "core/Time.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ferrovel {

// What the setup did for one coding agent: its hooks went in, they could not (the agent is there but its
// configuration could not be changed), or the agent is not installed and was left alone.
struct AgentSetup
{
    enum class State { installed, failed, absent };

    std::string id; // the agent's short name (AgentNames.h)
    State state = State::absent;

    bool operator==(const AgentSetup&) const = default;
};

// The record the setup script writes to setup.json: which hooks it installed, at what version and when.
struct SetupInfo
{
    std::int64_t setupVersion = 0;
    bool claude = false;
    bool zsh = false;
    Ms at = 0;
    // Whether the bash hook is installed; absent in files written before the script knew bash.
    std::optional<bool> bash;
    // The same for the fish hook, which came later still.
    std::optional<bool> fish;
    // Each coding agent the script knows, in the order it wrote them; absent in files written before the
    // script knew more than one agent (then `claude` alone tells).
    std::optional<std::vector<AgentSetup>> agents;

    bool operator==(const SetupInfo&) const = default;
};

} // namespace ferrovel
