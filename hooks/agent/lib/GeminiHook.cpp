#include "GeminiHook.h"

#include "AgentPayload.h"
#include "ClaudeHook.h"
#include "PayloadFields.h"

namespace ferrovel::GeminiHook {

namespace {

using nlohmann::json;
using namespace AgentPayload;
using namespace PayloadFields;

constexpr std::string_view src = "gemini";

std::string filePathOf(const json& input)
{
    auto path = stringOr(input, "file_path");
    return path.empty() ? stringOr(input, "absolute_path") : path;
}

// The client ends a shell command the user cancelled with this display text (and, for a command that
// had not started, "…before it could start"); the turn goes no further and no AfterAgent follows.
bool cancelledByUser(const json& response)
{
    const auto display = stringOr(response, "returnDisplay");
    const auto content = stringOr(response, "llmContent");
    return display.starts_with("Command cancelled by user.")
        || content.starts_with("Command was cancelled by user");
}

std::string permissionNote(const json& details)
{
    const std::string type = stringOr(details, "type");
    std::string what;
    if (type == "exec") {
        const auto root = stringOr(details, "rootCommand");
        if (!root.empty())
            what = "run " + root;
    } else if (type == "edit") {
        const auto file = stringOr(details, "fileName");
        if (!file.empty())
            what = "edit " + file;
    } else if (type == "mcp") {
        const auto tool = stringOr(details, "toolDisplayName");
        if (!tool.empty())
            what = "use " + tool;
    } else if (type == "info")
        what = "fetch a web page";
    std::string note = "Gemini CLI needs your permission";
    if (!what.empty())
        note += " to " + what;
    return note;
}

} // namespace

const std::vector<std::string>& events()
{
    static const std::vector<std::string> list = {"SessionStart", "BeforeAgent", "BeforeTool", "Notification",
        "AfterTool", "AfterAgent", "PreCompress", "SessionEnd"};
    return list;
}

std::string toolSummary(const std::string& tool, const json& input)
{
    const auto as = [&](const char* claudeTool, json claudeInput) {
        return ClaudeHook::toolSummary(claudeTool, claudeInput);
    };
    if (tool == "run_shell_command")
        return as("Bash",
            {{"command", stringOr(input, "command")}, {"description", stringOr(input, "description")}});
    if (tool == "read_file")
        return as("Read", {{"file_path", filePathOf(input)}});
    if (tool == "write_file")
        return as("Write", {{"file_path", filePathOf(input)}});
    if (tool == "replace")
        return as("Edit", {{"file_path", filePathOf(input)}});
    if (tool == "glob" || tool == "grep_search" || tool == "search_file_content")
        return as("Grep", {{"pattern", stringOr(input, "pattern")}});
    if (tool == "google_web_search")
        return as("WebSearch", {{"query", stringOr(input, "query")}});
    if (tool == "web_fetch")
        return "Fetching a web page";
    if (tool == "list_directory")
        return "Listing a folder";
    if (tool == "read_many_files")
        return "Reading files";
    if (tool == "invoke_agent")
        return "Starting a subagent";
    return as(tool.c_str(), input);
}

std::optional<Event> eventFor(const json& payload, Ms now)
{
    const auto hook = stringAt(payload, "hook_event_name");
    const auto session = stringAt(payload, "session_id");
    if (!hook || !session || session->empty())
        return std::nullopt;
    const auto make = [&](Event::Name name) {
        return std::optional(agentEvent(src, *session, stringAt(payload, "cwd"), name, now));
    };
    if (*hook == "SessionStart")
        return make(Event::Name::start);
    if (*hook == "BeforeAgent")
        return make(Event::Name::resume);
    if (*hook == "BeforeTool") {
        // It fires before the permission prompt too, so it says what is about to happen, not that the
        // train runs: an activity, which leaves a waiting row waiting.
        auto e = make(Event::Name::activity);
        e->note = toolSummary(stringOr(payload, "tool_name"), objectAt(payload, "tool_input"));
        return e;
    }
    if (*hook == "Notification") {
        if (stringOr(payload, "notification_type") != "ToolPermission")
            return std::nullopt;
        auto e = make(Event::Name::wait);
        e->note = permissionNote(objectAt(payload, "details"));
        return e;
    }
    if (*hook == "AfterTool") {
        if (cancelledByUser(objectAt(payload, "tool_response"))) {
            // The user stopped the turn: nothing else comes until the next prompt.
            auto e = make(Event::Name::stop);
            e->exit = 130;
            return e;
        }
        auto e = make(Event::Name::resume);
        e->cause = "tool";
        return e;
    }
    if (*hook == "AfterAgent") {
        auto e = make(Event::Name::stop);
        if (questionAtEnd(stringOr(payload, "prompt_response")))
            e->note = "question";
        else
            e->exit = 0;
        return e;
    }
    if (*hook == "PreCompress") {
        // The client fires the automatic kind before every model call, compressing or not; only the
        // user's /compress says for sure that a compression runs.
        if (stringOr(payload, "trigger") != "manual")
            return std::nullopt;
        auto e = make(Event::Name::activity);
        e->note = "compacting";
        return e;
    }
    if (*hook == "SessionEnd")
        return make(Event::Name::end);
    return std::nullopt;
}

} // namespace ferrovel::GeminiHook
