#include "QwenHook.h"

#include "AgentPayload.h"
#include "ClaudeHook.h"
#include "PayloadFields.h"

#include <array>
#include <utility>

namespace ferrovel::QwenHook {

namespace {

using nlohmann::json;
using namespace PayloadFields;

constexpr std::string_view askTool = "ask_user_question";
constexpr std::string_view planTool = "exit_plan_mode";

// Qwen's tools that do what one of Claude Code's does, under Claude Code's name, so both read alike.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> sameAsClaude = {{
    {"run_shell_command", "Bash"},
    {"read_file", "Read"},
    {"write_file", "Write"},
    {"edit", "Edit"},
    {"glob", "Glob"},
    {"grep_search", "Grep"},
    {"web_fetch", "WebFetch"},
    {"web_search", "WebSearch"},
    {"agent", "Agent"},
    {"todo_write", "TodoWrite"},
}};

bool isQuestionText(const std::optional<std::string>& text)
{
    if (!text)
        return false;
    const auto t = trimmed(*text);
    return !t.empty() && t.back() == '?';
}

} // namespace

std::string toolSummary(const std::string& tool, const json& input)
{
    for (const auto& [qwen, claude] : sameAsClaude)
        if (tool == qwen)
            return ClaudeHook::toolSummary(std::string(claude), input);
    if (tool == "list_directory")
        return shortened("Listing " + baseName(stringOr(input, "path")));
    if (tool == planTool)
        return "Presenting a plan";
    return ClaudeHook::toolSummary(tool, input);
}

namespace {

std::optional<Event> eventFor(const json& payload, Ms now, const LastMessageLookup& lastMessageOf)
{
    if (!payload.is_object())
        return std::nullopt;
    const auto hook = stringAt(payload, "hook_event_name");
    const auto session = stringAt(payload, "session_id");
    if (!hook || !session || session->empty())
        return std::nullopt;

    Event e = AgentPayload::agentEvent("qwen", *session, stringAt(payload, "cwd"), Event::Name::start, now);
    const auto make = [&](Event::Name name) {
        e.event = name;
        return std::optional<Event>(e);
    };
    const auto wait = [&](std::string note) {
        e.note = std::move(note);
        return make(Event::Name::wait);
    };
    const std::string tool = stringOr(payload, "tool_name");
    // A subagent's own events carry the session of the agent that started it, and its id: its tools are
    // work of that session, its end is not the end of the session's turn.
    const bool inSubagent = stringAt(payload, "agent_id").has_value();

    if (*hook == "SessionStart") {
        if (stringOr(payload, "source") == "compact")
            return std::nullopt;
        return make(Event::Name::start);
    }
    if (*hook == "UserPromptSubmit") {
        const std::string prompt = stringOr(payload, "prompt");
        // Tool results going back to the model come as an empty prompt: the turn goes on.
        if (trimmed(prompt).empty() || inSubagent)
            return std::nullopt;
        if (ClaudeHook::isWakeUpPrompt(prompt)) {
            e.note = "background work";
            return make(Event::Name::activity);
        }
        return make(Event::Name::resume);
    }
    if (*hook == "PreToolUse") {
        if (tool == askTool)
            return wait("Qwen Code has a question for you");
        e.note = toolSummary(tool, objectAt(payload, "tool_input"));
        return make(Event::Name::activity);
    }
    if (*hook == "PermissionRequest") {
        if (tool == askTool)
            return wait("Qwen Code has a question for you");
        if (tool == planTool)
            return wait("Qwen Code has a plan for you to review");
        return wait(tool.empty() ? std::string("Qwen Code needs your permission")
                                 : "Qwen Code needs your permission to use " + tool);
    }
    if (*hook == "PostToolUse" || *hook == "PostToolUseFailure") {
        e.cause = tool == askTool || tool == planTool ? "handback" : "tool";
        return make(Event::Name::resume);
    }
    if (*hook == "SubagentStart") {
        const std::string type = stringOr(payload, "agent_type");
        e.note = shortened(type.empty() ? std::string("Starting a subagent") : "Subagent: " + type);
        return make(Event::Name::activity);
    }
    if (*hook == "Stop") {
        if (inSubagent)
            return std::nullopt;
        if (backgroundWorkRunning(payload))
            e.cause = "background";
        else if (endsWithQuestion(payload))
            e.note = "question";
        else
            e.exit = 0;
        return make(Event::Name::stop);
    }
    if (*hook == "Notification") {
        // The input box is back: the end of a turn whatever ended it, a finished answer, a permission
        // turned down or an interrupted tool (the last two send nothing else). After a finished answer
        // Stop has already said so; saying it again must not undo a question, so the transcript's last
        // message decides as Stop's did.
        if (stringOr(payload, "notification_type") != "idle_prompt" || inSubagent)
            return std::nullopt;
        const auto path = stringAt(payload, "transcript_path");
        if (lastMessageOf && path && !path->empty() && isQuestionText(lastMessageOf(*path)))
            e.note = "question";
        else
            e.exit = 0;
        return make(Event::Name::stop);
    }
    if (*hook == "StopFailure") {
        if (inSubagent)
            return std::nullopt;
        e.exit = 1;
        return make(Event::Name::stop);
    }
    if (*hook == "PreCompact") {
        // Compacting on its own happens inside a turn; asked for with /compress it is no work of a turn.
        if (stringOr(payload, "trigger") != "auto")
            return std::nullopt;
        e.note = "compacting";
        return make(Event::Name::activity);
    }
    if (*hook == "SessionEnd")
        return make(Event::Name::end);
    return std::nullopt;
}

} // namespace

std::vector<Event> eventsFor(const json& payload, Ms now, const LastMessageLookup& lastMessageOf)
{
    auto event = eventFor(payload, now, lastMessageOf);
    if (!event)
        return {};
    if (event->event != Event::Name::activity || stringOr(payload, "hook_event_name") != "PreToolUse")
        return {std::move(*event)};
    // The tool runs: a wait for its permission, if there was one, is over.
    Event allowed = *event;
    allowed.event = Event::Name::resume;
    allowed.note.reset();
    allowed.cause = "tool";
    return {std::move(allowed), std::move(*event)};
}

} // namespace ferrovel::QwenHook
