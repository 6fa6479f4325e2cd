#include "ClaudeHook.h"

#include "AgentPayload.h"
#include "PayloadFields.h"

#include <array>

namespace ferrovel::ClaudeHook {

namespace {

using nlohmann::json;
using namespace PayloadFields;

bool isHandback(std::string_view tool)
{
    return tool == "AskUserQuestion" || tool == "ExitPlanMode";
}

} // namespace

bool isWakeUpPrompt(std::string_view prompt)
{
    static constexpr std::array<std::string_view, 4> prefixes
        = {"<task-notification>", "<system-reminder>", "[SYSTEM NOTIFICATION", "<cross-session-message"};
    const auto text = trimmed(prompt);
    for (const auto prefix : prefixes)
        if (text.starts_with(prefix))
            return true;
    return false;
}

std::string toolSummary(const std::string& tool, const json& input)
{
    const auto in = [&](std::string_view key) { return stringOr(input, key); };
    std::string text;
    if (tool == "Bash" || tool == "PowerShell") {
        text = firstLine(in("description"));
        if (text.empty())
            text = "Running " + firstLine(in("command"));
    } else if (tool == "Read")
        text = "Reading " + baseName(in("file_path"));
    else if (tool == "Edit" || tool == "MultiEdit")
        text = "Editing " + baseName(in("file_path"));
    else if (tool == "Write")
        text = "Writing " + baseName(in("file_path"));
    else if (tool == "NotebookEdit")
        text = "Editing " + baseName(in("notebook_path"));
    else if (tool == "Grep" || tool == "Glob")
        text = "Searching for " + firstLine(in("pattern"));
    else if (tool == "WebFetch")
        text = "Fetching " + firstLine(in("url"));
    else if (tool == "WebSearch")
        text = "Searching the web for " + firstLine(in("query"));
    else if (tool == "Agent" || tool == "Task") {
        text = firstLine(in("description"));
        text = text.empty() ? std::string("Starting a subagent") : "Subagent: " + text;
    } else if (tool == "TodoWrite")
        text = "Updating the to-do list";
    else if (tool == "ExitPlanMode")
        text = "Presenting a plan";
    else if (tool.starts_with("mcp__")) {
        // mcp__<server>__<tool>
        const auto rest = std::string_view(tool).substr(5);
        const auto sep = rest.find("__");
        text = sep == std::string_view::npos
            ? "Using " + std::string(rest)
            : "Using " + std::string(rest.substr(sep + 2)) + " (" + std::string(rest.substr(0, sep)) + ")";
    } else
        text = tool.empty() ? std::string("Using a tool") : "Using " + tool;
    return shortened(std::string(trimmed(text)));
}

std::optional<Event> eventFor(const json& payload, Ms now, const TitleLookup& titleOf)
{
    if (!payload.is_object())
        return std::nullopt;
    const auto hook = stringAt(payload, "hook_event_name");
    const auto session = stringAt(payload, "session_id");
    if (!hook || !session || session->empty())
        return std::nullopt;

    Event e = AgentPayload::agentEvent("claude", *session, stringAt(payload, "cwd"), Event::Name::start, now);
    const auto make = [&](Event::Name name) {
        e.event = name;
        return std::optional<Event>(e);
    };
    const auto wait = [&](std::string note) {
        e.note = std::move(note);
        return make(Event::Name::wait);
    };
    const std::string tool = stringOr(payload, "tool_name");
    const auto readTitle = [&] {
        if (titleOf)
            if (const auto path = stringAt(payload, "transcript_path"); path && !path->empty())
                e.title = titleOf(*path);
    };

    if (*hook == "SessionStart") {
        // After a compaction the session carries on mid-turn; a fresh start would reset its run.
        if (stringOr(payload, "source") == "compact")
            return std::nullopt;
        return make(Event::Name::start);
    }
    if (*hook == "UserPromptSubmit") {
        if (isWakeUpPrompt(stringOr(payload, "prompt"))) {
            e.note = "background work";
            return make(Event::Name::activity);
        }
        readTitle();
        return make(Event::Name::resume);
    }
    if (*hook == "PreToolUse") {
        if (tool == "AskUserQuestion")
            return wait("Claude has a question for you");
        // Read in place: a copy of the input would walk all of it, however deep.
        static const json noInput = json::object();
        const auto input = payload.find("tool_input");
        e.note = toolSummary(tool, input == payload.end() ? noInput : *input);
        return make(Event::Name::activity);
    }
    if (*hook == "PermissionRequest") {
        // A question is announced by its PreToolUse already.
        if (tool == "AskUserQuestion")
            return std::nullopt;
        if (tool == "ExitPlanMode")
            return wait("Claude has a plan for you to review");
        return wait(tool.empty() ? std::string("Claude needs your permission")
                                 : "Claude needs your permission to use " + tool);
    }
    if (*hook == "Notification") {
        const std::string type = stringOr(payload, "notification_type");
        if (type != "permission_prompt" && type != "elicitation_dialog" && type != "elicitation_url_dialog")
            return std::nullopt;
        const auto message = stringAt(payload, "message");
        e.note = message && !trimmed(*message).empty() ? *message : std::string("Claude needs your input");
        return make(Event::Name::wait);
    }
    if (*hook == "PostToolUse" || *hook == "PostToolUseFailure") {
        e.cause = isHandback(tool) ? "handback" : "tool";
        // The client writes a new session's title while its first turn runs, after the prompt's hook:
        // each tool's end is the next chance for the row to get it.
        readTitle();
        return make(Event::Name::resume);
    }
    if (*hook == "Stop") {
        if (backgroundWorkRunning(payload))
            e.cause = "background";
        else if (endsWithQuestion(payload))
            e.note = "question";
        else
            e.exit = 0;
        return make(Event::Name::stop);
    }
    if (*hook == "StopFailure") {
        e.exit = 1;
        return make(Event::Name::stop);
    }
    if (*hook == "Interrupt") {
        // A turned-down permission or Esc ends the turn, and no Stop follows: the turn is over the way a
        // finished one is, since the user ended it. A subagent's interruption leaves the turn running.
        if (payload.contains("agent_id"))
            return std::nullopt;
        if (backgroundWorkRunning(payload))
            e.cause = "background";
        else
            e.exit = 0;
        return make(Event::Name::stop);
    }
    if (*hook == "PreCompact" || *hook == "PostCompact") {
        // Only an automatic compaction runs inside a turn. A manual one is the user's command at the
        // prompt: the session stays as it was (a finished turn stays departed).
        if (stringOr(payload, "trigger") != "auto")
            return std::nullopt;
        if (*hook == "PreCompact")
            e.note = "compacting";
        return make(Event::Name::activity); // after it, no note: the row says the turn runs on
    }
    if (*hook == "SessionEnd")
        return make(Event::Name::end);
    return std::nullopt;
}

} // namespace ferrovel::ClaudeHook
