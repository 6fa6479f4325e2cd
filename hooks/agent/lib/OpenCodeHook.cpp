/*
 * Turns one payload from the OpenCode plugin into at most one board event, chosen by
 * hook_event_name for the given session. A session start and a new chat message become start and
 * resume, a tool about to run becomes activity with a summary, a permission prompt becomes wait,
 * idle becomes stop, and deletion becomes end. Any other hook yields nothing. Tool summaries come
 * from ClaudeHook's formatter after the OpenCode tools are renamed.
 */
#include "OpenCodeHook.h"

#include "AgentPayload.h"
#include "ClaudeHook.h"
#include "PayloadFields.h"

namespace ferrovel::OpenCodeHook {

namespace {

using nlohmann::json;
using namespace AgentPayload;
using namespace PayloadFields;

constexpr std::string_view src = "opencode";

// Maps OpenCode tool names and camelCase keys (filePath) to the Claude tool and snake_case input
// that ClaudeHook::toolSummary expects. glob shares Grep's form, and an unknown tool passes
// through with its own name and arguments.
std::string toolSummary(const std::string& tool, const json& args)
{
    const auto as
        = [&](const char* claudeTool, json input) { return ClaudeHook::toolSummary(claudeTool, input); };
    if (tool == "bash")
        return as(
            "Bash", {{"command", stringOr(args, "command")}, {"description", stringOr(args, "description")}});
    if (tool == "read")
        return as("Read", {{"file_path", stringOr(args, "filePath")}});
    if (tool == "edit")
        return as("Edit", {{"file_path", stringOr(args, "filePath")}});
    if (tool == "write")
        return as("Write", {{"file_path", stringOr(args, "filePath")}});
    if (tool == "glob" || tool == "grep")
        return as("Grep", {{"pattern", stringOr(args, "pattern")}});
    if (tool == "webfetch")
        return as("WebFetch", {{"url", stringOr(args, "url")}});
    if (tool == "task")
        return as("Agent", {{"description", stringOr(args, "description")}});
    if (tool == "todowrite")
        return as("TodoWrite", json::object());
    return as(tool.c_str(), args);
}

} // namespace

std::optional<Event> eventFor(const json& payload, Ms now)
{
    const auto hook = stringAt(payload, "hook_event_name");
    const auto session = stringAt(payload, "session_id");
    // Both a hook name and a non-empty session id are required, or there is no event.
    if (!hook || !session || session->empty())
        return std::nullopt;
    const auto make
        = [&](Event::Name name) { return agentEvent(src, *session, stringAt(payload, "cwd"), name, now); };
    const json& properties = objectAt(payload, "properties");
    const json& turnError = objectAt(payload, "turn_error");
    // objectAt gives an empty object when turn_error is missing, so only an error the plugin
    // recorded marks the turn as failed.
    const bool turnFailed = !turnError.empty();

    if (*hook == "session.created")
        return make(Event::Name::start);
    if (*hook == "chat.message")
        return make(Event::Name::resume);
    if (*hook == "tool.execute.before") {
        auto e = make(Event::Name::activity);
        e.note = toolSummary(stringOr(properties, "tool"), objectAt(properties, "args"));
        return e;
    }
    if (*hook == "tool.execute.after") {
        // After an interrupt the aborted tool reports back once the session is idle already; the turn
        // has ended, and the row must stay as the end left it.
        if (turnFailed)
            return std::nullopt;
        auto e = make(Event::Name::resume);
        e.cause = "tool";
        return e;
    }
    if (*hook == "permission.asked") {
        const auto what = stringOr(properties, "permission");
        auto e = make(Event::Name::wait);
        e.note = what.empty() ? std::string("OpenCode needs your permission")
                              : "OpenCode needs your permission to use " + what;
        return e;
    }
    if (*hook == "permission.replied") {
        // A refusal ends the turn, and session.idle says so; an approval lets the tool run.
        const auto reply = stringOr(properties, "reply");
        // An empty reply is handled like a refusal and yields nothing.
        if (reply == "reject" || reply.empty())
            return std::nullopt;
        auto e = make(Event::Name::resume);
        e.cause = "tool";
        return e;
    }
    if (*hook == "session.idle") {
        auto e = make(Event::Name::stop);
        // A failed turn stops with exit 130 when aborted (MessageAbortedError) and 1 for any other
        // error. Otherwise a closing question leaves the exit unset with note "question", and a
        // plain finish exits 0.
        if (turnFailed)
            e.exit = stringOr(turnError, "name") == "MessageAbortedError" ? 130 : 1;
        else if (questionAtEnd(stringOr(payload, "last_assistant_message")))
            e.note = "question";
        else
            e.exit = 0;
        return e;
    }
    if (*hook == "session.compacted") {
        auto e = make(Event::Name::activity);
        e.note = "compacted the conversation";
        return e;
    }
    if (*hook == "session.deleted")
        return make(Event::Name::end);
    return std::nullopt;
}

} // namespace ferrovel::OpenCodeHook
