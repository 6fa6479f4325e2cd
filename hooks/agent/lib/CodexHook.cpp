/*
 * Maps Codex lifecycle hook payloads and its notify notifications to board events. eventFor
 * dispatches on hook_event_name and builds each event with agentEvent from source "codex", the
 * session id, the cwd and `now`; notifyEventFor accepts only agent-turn-complete, keyed by
 * thread-id. Both finish a turn through turnEnd, which makes it either a question wait or a clean
 * stop.
 */
#include "CodexHook.h"

#include "AgentPayload.h"
#include "ClaudeHook.h"
#include "PayloadFields.h"

namespace ferrovel::CodexHook {

namespace {

using nlohmann::json;
using namespace AgentPayload;
using namespace PayloadFields;

constexpr std::string_view src = "codex";

// A finished turn: a wait when its last message asks the user something, else a clean stop.
Event turnEnd(Event e, std::string_view lastMessage)
{
    // The outcomes exclude each other: note "question" when questionAtEnd accepts the message,
    // otherwise exit code 0.
    if (questionAtEnd(lastMessage))
        e.note = "question";
    else
        e.exit = 0;
    return e;
}

} // namespace

const std::vector<std::string>& events()
{
    // Each name here has its own branch in eventFor.
    static const std::vector<std::string> list = {"SessionStart", "UserPromptSubmit", "PreToolUse",
        "PermissionRequest", "PostToolUse", "Stop", "PreCompact", "SessionEnd"};
    return list;
}

std::optional<Event> eventFor(const json& payload, Ms now)
{
    const auto hook = stringAt(payload, "hook_event_name");
    const auto session = stringAt(payload, "session_id");
    // A missing hook name, or a missing or empty session id, gives no event.
    if (!hook || !session || session->empty())
        return std::nullopt;
    const auto make
        = [&](Event::Name name) { return agentEvent(src, *session, stringAt(payload, "cwd"), name, now); };
    const std::string tool = stringOr(payload, "tool_name");
    if (*hook == "SessionStart")
        return make(Event::Name::start);
    if (*hook == "UserPromptSubmit")
        return make(Event::Name::resume);
    if (*hook == "PreToolUse") {
        // It comes before the approval prompt as well: an activity, which leaves a waiting row waiting.
        auto e = make(Event::Name::activity);
        e.note = ClaudeHook::toolSummary(tool, objectAt(payload, "tool_input"));
        return e;
    }
    if (*hook == "PermissionRequest") {
        auto e = make(Event::Name::wait);
        // E.g. tool "shell" gives "Codex needs your permission to use shell"; with no tool name
        // the shorter text is used.
        e.note = tool.empty() ? std::string("Codex needs your permission")
                              : "Codex needs your permission to use " + tool;
        return e;
    }
    if (*hook == "PostToolUse") {
        // A resume marked as caused by a tool, after the tool has run.
        auto e = make(Event::Name::resume);
        e.cause = "tool";
        return e;
    }
    if (*hook == "Stop")
        return turnEnd(make(Event::Name::stop), stringOr(payload, "last_assistant_message"));
    if (*hook == "PreCompact") {
        auto e = make(Event::Name::activity);
        e.note = "compacting";
        return e;
    }
    if (*hook == "SessionEnd")
        return make(Event::Name::end);
    // Hook names not handled above give no event.
    return std::nullopt;
}

std::optional<Event> notifyEventFor(const json& notification, Ms now)
{
    // Every other notification type is ignored.
    if (stringOr(notification, "type") != "agent-turn-complete")
        return std::nullopt;
    const auto thread = stringAt(notification, "thread-id");
    if (!thread || thread->empty())
        return std::nullopt;
    // The thread id serves as the session key; the notify JSON uses hyphenated keys where hook
    // payloads use underscores.
    return turnEnd(agentEvent(src, *thread, stringAt(notification, "cwd"), Event::Name::stop, now),
        stringOr(notification, "last-assistant-message"));
}

} // namespace ferrovel::CodexHook
