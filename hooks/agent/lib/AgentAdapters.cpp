/*
 * Builds the one list of agent adapters and finds an adapter in it by its short name.
 */
#include "AgentAdapter.h"
#include "ClaudeAdapter.h"
#include "CodexAdapter.h"
#include "CopilotAdapter.h"
#include "GeminiAdapter.h"
#include "OpenCodeAdapter.h"
#include "QwenAdapter.h"

namespace ferrovel {

const std::vector<const AgentAdapter*>& agentAdapters()
{
    static const ClaudeAdapter claude;
    static const CopilotAdapter copilot;
    static const QwenAdapter qwen;
    static const GeminiAdapter gemini;
    static const CodexAdapter codex;
    static const OpenCodeAdapter opencode;
    // These pointers into function-local statics are built on the first call and stay valid for
    // the program's life.
    static const std::vector<const AgentAdapter*> all
        = {&claude, &copilot, &qwen, &gemini, &codex, &opencode};
    return all;
}

const AgentAdapter* adapterFor(std::string_view id)
{
    // This is a linear search, and an unknown id gives null.
    for (const AgentAdapter* adapter : agentAdapters())
        if (adapter->id() == id)
            return adapter;
    return nullptr;
}

} // namespace ferrovel
