/*
 * Finds agents by id in the fixed table; an unknown id gives null, and its label becomes the id
 * plus " hooks".
 */
#include "core/AgentNames.h"

namespace ferrovel {

const AgentName* agentNamed(std::string_view id)
{
    for (const auto& agent : agentNames)
        if (agent.id == id)
            return &agent;
    return nullptr;
}

std::string agentHooksLabel(std::string_view id)
{
    if (const AgentName* agent = agentNamed(id))
        return std::string(agent->hooks);
    return std::string(id) + " hooks";
}

} // namespace ferrovel
