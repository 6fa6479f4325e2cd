// The adapters of the agents other than Claude Code: their payloads, in the shapes their packaged docs
// and real sessions show, become the lines a user expects; their hook files go in and come out exactly.

#include "AgentAdapter.h"
#include "ClaudeSettings.h"
#include "CopilotAdapter.h"
#include "CopilotHook.h"
#include "QwenHook.h"
#include "Transcript.h"

#include <gtest/gtest.h>

using namespace ferrovel;
using nlohmann::json;

namespace {

// A fixed clock value handed to every mapping; the Qwen loop checks that each line's ts equals it,
// so lines take the caller's time and not the payload's own "timestamp" field.
constexpr Ms now = 1700000000000;

// One expected line, written as an aggregate in field order, so a case names only what it needs:
// {N::resume, {}, "tool"} sets event and cause and leaves note and exit empty.
struct Line
{
    Event::Name event;
    std::optional<std::string> note = {};
    std::optional<std::string> cause = {};
    std::optional<std::int64_t> exit = {};
    // Defaults to the session id both payload builders use. The Copilot subagent cases send
    // sessionId "a1" but still expect "s1", so a subagent's lines go to the parent's row.
    std::string id = "s1";
};

// The parts of a line the board reads, for comparing with what a case expects.
std::vector<std::string> described(const std::vector<Event>& events)
{
    // Reduces each event to "id event note=… cause=… exit=…", with "-" for an absent field, so a
    // failed comparison shows readable strings. Only these five parts are compared here; src,
    // kind, ts and folder are checked in the loops.
    std::vector<std::string> out;
    for (const auto& e : events)
        out.push_back(e.id + " " + std::string(rawValue(e.event)) + " note=" + e.note.value_or("-")
            + " cause=" + e.cause.value_or("-") + " exit=" + (e.exit ? std::to_string(*e.exit) : "-"));
    return out;
}

// Turns expected lines into Events and reuses the overload above, so both sides of a comparison
// are formatted by the same code.
std::vector<std::string> described(const std::vector<Line>& lines)
{
    std::vector<Event> events;
    for (const auto& l : lines) {
        Event e;
        e.id = l.id;
        e.event = l.event;
        e.note = l.note;
        e.cause = l.cause;
        e.exit = l.exit;
        events.push_back(e);
    }
    return described(events);
}

// update replaces or adds top-level keys, so extra can override hook_event_name or any shared
// field. The transcript_path set here is the one the reader callback at the loop asserts on.
json qwen(const std::string& hook, const json& extra = json::object())
{
    json p = {{"session_id", "s1"}, {"transcript_path", "/h/.qwen/projects/-p/chats/s1.jsonl"}, {"cwd", "/p"},
        {"hook_event_name", hook}, {"timestamp", "2026-12-17T19:36:08.582Z"}, {"permission_mode", "default"}};
    p.update(extra);
    return p;
}

// The description, not the command, becomes the activity note ("Create a marker file").
const json shell
    = {{"command", "touch m && echo ok"}, {"description", "Create a marker file"}, {"is_background", false}};

} // namespace

TEST(QwenHook, PayloadsMapToTheirLines)
{
    using N = Event::Name;
    // An empty lines vector means the payload must produce nothing. Examples are a compaction
    // restart, an empty prompt (tool results going back), a subagent's Stop, a manual PreCompact,
    // a payload without session_id, and one that is not an object.
    const struct
    {
        const char* name;
        json payload;
        std::vector<Line> lines;
        // What the transcript reader returns for the case. The three idle_prompt notifications
        // share one payload and differ only here: "Done." gives stop exit 0, "Which platform?"
        // gives stop "question", and nothing gives stop exit 0.
        std::optional<std::string> lastMessage = {};
    } cases[] = {
        {"start", qwen("SessionStart", {{"source", "startup"}, {"model", "stand-in"}}), {{N::start}}},
        {"start after compaction", qwen("SessionStart", {{"source", "compact"}}), {}},
        {"prompt", qwen("UserPromptSubmit", {{"prompt", "make the marker"}}), {{N::resume}}},
        {"tool results going back", qwen("UserPromptSubmit", {{"prompt", ""}}), {}},
        {"tool allowed and running",
            qwen("PreToolUse",
                {{"tool_name", "run_shell_command"}, {"tool_input", shell}, {"tool_use_id", "t"}}),
            {{N::resume, {}, "tool"}, {N::activity, "Create a marker file"}}},
        {"reading",
            qwen("PreToolUse", {{"tool_name", "read_file"}, {"tool_input", {{"file_path", "/p/src/a.cpp"}}}}),
            {{N::resume, {}, "tool"}, {N::activity, "Reading a.cpp"}}},
        {"listing",
            qwen("PreToolUse", {{"tool_name", "list_directory"}, {"tool_input", {{"path", "/p/src"}}}}),
            {{N::resume, {}, "tool"}, {N::activity, "Listing src"}}},
        {"a question", qwen("PreToolUse", {{"tool_name", "ask_user_question"}}),
            {{N::wait, "Qwen Code has a question for you"}}},
        {"permission", qwen("PermissionRequest", {{"tool_name", "run_shell_command"}, {"tool_input", shell}}),
            {{N::wait, "Qwen Code needs your permission to use run_shell_command"}}},
        {"plan", qwen("PermissionRequest", {{"tool_name", "exit_plan_mode"}}),
            {{N::wait, "Qwen Code has a plan for you to review"}}},
        {"tool done", qwen("PostToolUse", {{"tool_name", "run_shell_command"}}), {{N::resume, {}, "tool"}}},
        {"tool interrupted",
            qwen("PostToolUseFailure",
                {{"tool_name", "run_shell_command"}, {"error", "User cancelled tool execution."},
                    {"is_interrupt", true}}),
            {{N::resume, {}, "tool"}}},
        {"question answered", qwen("PostToolUse", {{"tool_name", "ask_user_question"}}),
            {{N::resume, {}, "handback"}}},
        {"answer", qwen("Stop", {{"stop_hook_active", true}, {"last_assistant_message", "Done."}}),
            {{N::stop, {}, {}, 0}}},
        {"answer ends on a question", qwen("Stop", {{"last_assistant_message", "Shall I go on?"}}),
            {{N::stop, "question"}}},
        {"background work left",
            qwen("Stop", {{"background_tasks", json::array({{{"id", "b1"}, {"status", "running"}}})}}),
            {{N::stop, {}, "background"}}},
        {"a subagent's stop", qwen("Stop", {{"agent_id", "a1"}}), {}},
        {"a subagent's tool",
            qwen("PreToolUse",
                {{"agent_id", "a1"}, {"tool_name", "glob"}, {"tool_input", {{"pattern", "*.h"}}}}),
            {{N::resume, {}, "tool"}, {N::activity, "Searching for *.h"}}},
        {"subagent starts", qwen("SubagentStart", {{"agent_id", "a1"}, {"agent_type", "Explorer"}}),
            {{N::activity, "Subagent: Explorer"}}},
        {"input box back after an answer", qwen("Notification", {{"notification_type", "idle_prompt"}}),
            {{N::stop, {}, {}, 0}}, "Done."},
        {"input box back after a question", qwen("Notification", {{"notification_type", "idle_prompt"}}),
            {{N::stop, "question"}}, "Which platform?"},
        {"input box back after a denial", qwen("Notification", {{"notification_type", "idle_prompt"}}),
            {{N::stop, {}, {}, 0}}},
        {"permission notice", qwen("Notification", {{"notification_type", "permission_prompt"}}), {}},
        {"signed in", qwen("Notification", {{"notification_type", "auth_success"}}), {}},
        {"API error", qwen("StopFailure", {{"error", "rate_limit"}}), {{N::stop, {}, {}, 1}}},
        {"compacting by itself", qwen("PreCompact", {{"trigger", "auto"}}), {{N::activity, "compacting"}}},
        {"compacting asked for", qwen("PreCompact", {{"trigger", "manual"}}), {}},
        {"end", qwen("SessionEnd", {{"reason", "prompt_input_exit"}}), {{N::end}}},
        {"no session", json {{"hook_event_name", "Stop"}}, {}},
        {"not an object", json::array({1, 2}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The callback stands in for reading the transcript. Its check runs only when the mapping
        // asks for text, and then the mapping must ask for the payload's transcript_path and no
        // other.
        const auto lines = QwenHook::eventsFor(c.payload, now, [&](const std::string& path) {
            EXPECT_EQ(path, "/h/.qwen/projects/-p/chats/s1.jsonl");
            return c.lastMessage;
        });
        EXPECT_EQ(described(lines), described(c.lines));
        // Whatever the hook, every produced line carries src "qwen", kind "agent", the given time
        // and the payload's cwd as folder.
        for (const auto& e : lines)
            EXPECT_TRUE(e.src == "qwen" && e.kind == "agent" && e.ts == now && e.folder == "/p");
    }
}

TEST(CopilotHook, PayloadsMapToTheirLines)
{
    using N = Event::Name;
    // The numeric timestamp is not checked against the lines; the Copilot loop tests src, kind and
    // folder only.
    const json base = {{"sessionId", "s1"}, {"timestamp", 1797533100793}, {"cwd", "/p"}};
    // p({}) passes a default-constructed, null json, so the is_object guard returns base unchanged
    // instead of merging a non-object.
    const auto p = [&](const json& extra) {
        json out = base;
        if (extra.is_object())
            out.update(extra);
        return out;
    };
    // Inside a subagent the session is the subagent's own; its parent's id is parentAgentId.
    const json inside = {{"sessionId", "a1"}, {"agentId", "a1"}, {"agentType", "general-purpose"},
        {"parentAgentId", "s1"}, {"cwd", "/p"}};
    // Builds on a subagent's payload, whose sessionId is its own agent id. Most such hooks must
    // yield nothing, apart from a tool's activity, which goes to the parent.
    const auto sub = [&](const json& extra) {
        json out = inside;
        if (extra.is_object())
            out.update(extra);
        return out;
    };
    const struct
    {
        const char* name;
        // The event word travels apart from the payload, as the hook command passes it, so the
        // same payload shape can be tried under different hooks.
        std::string hook;
        json payload;
        std::vector<Line> lines;
        std::optional<std::string> lastMessage = {};
    } cases[] = {
        // The session starts with its first prompt, whose own hook may run first: the start carries it.
        {"start", "sessionStart", p({{"source", "new"}, {"initialPrompt", "go"}}), {{N::start}, {N::resume}}},
        {"start without a prompt", "sessionStart", p({{"source", "resume"}}), {{N::start}}},
        {"prompt", "userPromptSubmitted", p({{"prompt", "make the marker"}}), {{N::resume}}},
        {"background work done", "userPromptSubmitted",
            p({{"prompt", "<system_notification>Shell command \"x\" has completed</system_notification>"}}),
            {{N::activity, "background work"}}},
        {"command", "preToolUse",
            p({{"toolName", "bash"},
                {"toolArgs", {{"command", "touch m"}, {"description", "Create a marker file"}}}}),
            {{N::activity, "Create a marker file"}}},
        {"creating a file", "preToolUse",
            p({{"toolName", "create"}, {"toolArgs", {{"path", "/p/notes.txt"}}}}),
            {{N::activity, "Writing notes.txt"}}},
        {"a question", "preToolUse", p({{"toolName", "ask_user"}}),
            {{N::wait, "Copilot has a question for you"}}},
        {"asked for permission", "notification",
            p({{"message", "Run command: touch m"}, {"title", "Permission needed"},
                {"hook_event_name", "Notification"}, {"notification_type", "permission_prompt"}}),
            {{N::wait, "Copilot needs your permission: Run command: touch m"}}},
        {"a shell finished", "notification", p({{"notification_type", "shell_completed"}}), {}},
        {"tool done", "postToolUse", p({{"toolName", "bash"}, {"toolResult", {{"resultType", "success"}}}}),
            {{N::resume, {}, "tool"}}},
        {"tool failed", "postToolUseFailure", p({{"toolName", "bash"}}), {{N::resume, {}, "tool"}}},
        {"answered", "postToolUse", p({{"toolName", "ask_user"}}), {{N::resume, {}, "handback"}}},
        {"subagent starts", "subagentStart",
            p({{"agentName", "general-purpose"}, {"agentId", "a1"}, {"parentAgentId", "s1"}}),
            {{N::activity, "Subagent: general-purpose"}}},
        {"the subagent's prompt", "userPromptSubmitted", sub({{"prompt", "count"}}), {}},
        {"the subagent's tool", "preToolUse", sub({{"toolName", "glob"}, {"toolArgs", {{"pattern", "*"}}}}),
            {{N::activity, "Searching for *"}}},
        {"the subagent's stop", "agentStop", sub({{"stopReason", "end_turn"}}), {}},
        {"turn done", "agentStop", p({{"transcriptPath", "/t/events.jsonl"}, {"stopReason", "end_turn"}}),
            {{N::stop, {}, {}, 0}}, "All done."},
        {"turn ends on a question", "agentStop", p({{"transcriptPath", "/t/events.jsonl"}}),
            {{N::stop, "question"}}, "Shall I push?"},
        // As the client sends them: every failed model call is "recoverable", the ones it retries and the
        // one it gives up on (no hook follows that); the error's message is the provider's JSON body.
        {"model call failed", "errorOccurred",
            p({{"errorContext", "model_call"}, {"recoverable", true},
                {"error",
                    {{"message", R"({"type":"invalid_request_error","message":"The request is refused."})"},
                        {"name", "Error"}, {"stack", "Error: ..."}}}}),
            {{N::activity, "API error: The request is refused."}}},
        {"tool failed, as a string", "errorOccurred",
            p({{"errorContext", "tool_execution"}, {"recoverable", true}, {"error", "disk full\nat ..."}}),
            {{N::activity, "Error: disk full"}}},
        {"error with no words", "errorOccurred", p({{"errorContext", "model_call"}}),
            {{N::activity, "API error"}}},
        {"the subagent's error", "errorOccurred",
            sub({{"errorContext", "model_call"}, {"recoverable", true}}), {}},
        {"error, given up", "errorOccurred", p({{"errorContext", "model_call"}, {"recoverable", false}}),
            {{N::stop, {}, {}, 1}}},
        {"compacting by itself", "preCompact", p({{"trigger", "auto"}}), {{N::activity, "compacting"}}},
        {"end", "sessionEnd", p({{"reason", "user_exit"}}), {{N::end}}},
        {"an event we do not show", "postResult", p({}), {}},
        {"no session", "agentStop", json {{"cwd", "/p"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The generic adapter entry point takes no reader. That is why its output is compared only
        // in cases that supply no transcript text.
        const auto lines = adapterFor("copilot")->eventsFor(c.payload, {c.hook}, now);
        // The injected reader ignores the path and returns the case's text, so agentStop never
        // touches the transcriptPath named in the payload.
        const auto got = CopilotHook::eventsFor(
            c.hook, c.payload, now, [&](const std::string&) { return c.lastMessage; });
        EXPECT_EQ(described(got), described(c.lines));
        // With no injected text, the adapter path and the direct call must agree line for line.
        if (c.lastMessage == std::nullopt) {
            EXPECT_EQ(described(lines), described(c.lines));
        }
        for (const auto& e : got)
            EXPECT_TRUE(e.src == "copilot" && e.kind == "agent" && e.folder == "/p");
    }
    // An empty list of event words gives no line, even for a payload with a session id.
    EXPECT_TRUE(adapterFor("copilot")->eventsFor(p({}), {}, now).empty()) << "no event word, no line";
}

TEST(AgentTranscripts, TheLastAssistantMessageAndNothingAfterTheUsersTurn)
{
    // Qwen Code's chat records and Copilot CLI's session events, newest last.
    const std::string qwenChat
        = R"({"type":"user","message":{"role":"user","parts":[{"text":"go"}]}})"
          "\n"
          R"({"type":"assistant","message":{"role":"model","parts":[{"text":"Shall I "},{"text":"go on?"}]}})"
          "\n"
          R"({"type":"system","subtype":"ui_telemetry"})"
          "\n";
    // The last assistant record's parts are joined in order ("Shall I " + "go on?"), and the later
    // system record does not hide it.
    EXPECT_EQ(Transcript::lastAssistantText(qwenChat), "Shall I go on?");
    // A user record after the assistant's means the turn has moved on, so there is no last message
    // to report.
    EXPECT_EQ(Transcript::lastAssistantText(qwenChat
                  + R"({"type":"user","message":{"parts":[]}})"
                    "\n"),
        std::nullopt);
    // A line that is not JSON gives nothing, and so does empty input.
    EXPECT_EQ(Transcript::lastAssistantText("not json\n"), std::nullopt);
    EXPECT_EQ(Transcript::lastAssistantText(""), std::nullopt);

    const std::string events = R"({"type":"user.message","data":{"content":"go"}})"
                               "\n"
                               R"({"type":"assistant.message","data":{"content":"Which platform?"}})"
                               "\n"
                               R"({"type":"assistant.turn_end","data":{}})"
                               "\n";
    // The turn_end record after the message is passed over. The tool.execution_start record in the
    // next check is appended without a trailing newline and still counts, so that result is
    // nullopt.
    EXPECT_EQ(CopilotHook::lastAssistantMessage(events), "Which platform?");
    EXPECT_EQ(CopilotHook::lastAssistantMessage(events + R"({"type":"tool.execution_start"})"), std::nullopt);
    // The record of the agentStop hook that reads the log comes after the turn's message.
    const std::string stop = R"({"type":"hook.start","data":{"hookType":"agentStop"}})"
                             "\n";
    // stopLogged is true only when an agentStop hook.start record follows the turn. A later
    // user.message makes it false again, because that stop belonged to an earlier turn.
    EXPECT_FALSE(CopilotHook::stopLogged(events));
    EXPECT_TRUE(CopilotHook::stopLogged(events + stop));
    EXPECT_FALSE(CopilotHook::stopLogged(events + stop
        + R"({"type":"user.message","data":{}})"
          "\n"))
        << "a stop of an earlier turn";
}

TEST(CopilotAdapter, ItsHookFileIsItsOwnAndOnlyOursIsReplacedOrRemoved)
{
    const AgentAdapter& copilot = *adapterFor("copilot");
    // With no existing file, the adapter writes a whole file of its own (ownFile). The command
    // quotes the hook path, hides stderr, and, if the hook fails, drains the payload from stdin
    // with cat.
    const auto installed = copilot.install(std::nullopt, "/opt/f/bin/ferrovel-hook", std::nullopt);
    ASSERT_TRUE(installed.error.empty()) << installed.error;
    ASSERT_TRUE(installed.contents);
    EXPECT_TRUE(installed.changed && installed.ownFile);
    const json doc = json::parse(*installed.contents);
    EXPECT_EQ(doc["version"], 1);
    // One hook entry for each event the adapter lists, so adding an event to events() changes this
    // count.
    EXPECT_EQ(doc["hooks"].size(), CopilotAdapter::events().size());
    EXPECT_EQ(doc["hooks"]["agentStop"][0]["bash"],
        "'/opt/f/bin/ferrovel-hook' copilot agentStop 2>/dev/null || cat >/dev/null");
    EXPECT_EQ(doc["hooks"]["agentStop"][0]["timeoutSec"], 5);

    // Again: nothing to change. From another place: replaced.
    EXPECT_FALSE(copilot.install(installed.contents, "/opt/f/bin/ferrovel-hook", std::nullopt).changed);
    const auto moved = copilot.install(installed.contents, "/usr/bin/ferrovel-hook", std::nullopt);
    EXPECT_TRUE(moved.changed && moved.error.empty());
    // Uninstalling a file that is all ours returns no contents, meaning the file goes. With no
    // file there is nothing to change.
    const auto removed = copilot.uninstall(moved.contents);
    EXPECT_TRUE(removed.changed && !removed.contents && removed.error.empty());
    EXPECT_FALSE(copilot.uninstall(std::nullopt).changed);

    // A file of that name that is not all ours, or not JSON, is never touched.
    std::string edited = *installed.contents;
    // Swaps the 17 characters of "copilot agentStop" for another event word. The result looks like
    // ours but differs from what install writes, so it counts as foreign.
    edited.replace(edited.find("copilot agentStop"), 17, "copilot sessionEnd");
    for (const std::string& foreign :
        {std::string(R"({"version":1,"hooks":{"agentStop":[{"type":"command","bash":"notify-send x"}]}})"),
            std::string(R"({"version":1,"hooks":{},"extra":true})"), std::string("{ not json"), edited}) {
        SCOPED_TRACE(foreign);
        // Each foreign file gives an error from both install and uninstall, not a changed result.
        EXPECT_FALSE(copilot.install(foreign, "/opt/f/bin/ferrovel-hook", std::nullopt).error.empty());
        EXPECT_FALSE(copilot.uninstall(foreign).error.empty());
    }
}

TEST(QwenAdapter, SettingsKeepTheUsersOwnAndOursComeOutExactly)
{
    const AgentAdapter& qwenAdapter = *adapterFor("qwen");
    // The user's Stop command and an idle_prompt Notification entry whose command carries no agent
    // word. Neither matches the qwen form, so both must survive install and uninstall.
    const std::string theirs
        = R"({"model":{"name":"x"},"hooks":{"Stop":[{"hooks":[{"type":"command","command":"notify-send done"}]}],)"
          R"("Notification":[{"matcher":"idle_prompt","hooks":[{"type":"command","command":"[ -x '/o/ferrovel-hook' ] && exec '/o/ferrovel-hook'; cat >/dev/null"}]}]}})";
    const auto installed = qwenAdapter.install(theirs, "/opt/f/bin/ferrovel-hook", std::nullopt);
    ASSERT_TRUE(installed.error.empty()) << installed.error;
    const json doc = json::parse(*installed.contents);
    // Our entries are appended after the user's, so Stop holds 2 and our Notification entry sits
    // at index 1.
    EXPECT_EQ(doc["hooks"]["Stop"].size(), 2u);
    EXPECT_EQ(doc["hooks"]["Notification"][1]["matcher"], "idle_prompt");
    EXPECT_EQ(doc["hooks"]["Notification"][1]["hooks"][0]["timeout"], 5000)
        << "milliseconds, read so by every version";
    EXPECT_EQ(doc["hooks"]["Stop"][1]["hooks"][0]["command"],
        "'/opt/f/bin/ferrovel-hook' qwen 2>/dev/null || cat >/dev/null");
    // Claude Code's entry in the same file (a command with no agent word) is not Qwen's: it stays.
    const auto removed = qwenAdapter.uninstall(installed.contents);
    ASSERT_TRUE(removed.contents);
    // Compared as parsed JSON, so only content counts, not key order or spacing.
    EXPECT_EQ(json::parse(*removed.contents), json::parse(theirs));
    // A file that held only ours goes altogether.
    const auto fresh = qwenAdapter.install(std::nullopt, "/opt/f/bin/ferrovel-hook", std::nullopt);
    // A fresh install registers 12 events.
    EXPECT_EQ(fresh.events, 12u);
    const auto gone = qwenAdapter.uninstall(fresh.contents);
    EXPECT_TRUE(gone.changed && !gone.contents);
    // A trailing comma makes the input invalid JSON, and install refuses it with an error.
    EXPECT_FALSE(qwenAdapter.install("{\"a\":1,}", "/x/ferrovel-hook", std::nullopt).error.empty());

    // The longer command an earlier setup wrote is still ours: replaced, not kept beside the new one.
    const std::string former
        = R"({"hooks":{"Stop":[{"hooks":[{"type":"command","command":"[ -x '/o/ferrovel-hook' ] && exec '/o/ferrovel-hook' qwen; cat >/dev/null"}]}]}})";
    // The older guarded command with the qwen word is recognised as ours and replaced, so Stop
    // ends with 1 entry. Uninstalling that file leaves nothing.
    const auto again = qwenAdapter.install(former, "/opt/f/bin/ferrovel-hook", std::nullopt);
    EXPECT_EQ(json::parse(*again.contents)["hooks"]["Stop"].size(), 1u);
    EXPECT_FALSE(qwenAdapter.uninstall(former).contents);
}

TEST(AgentAdapters, EachAgentOnceWithItsNameAndItsOwnCommand)
{
    std::vector<std::string> ids;
    for (const AgentAdapter* agent : agentAdapters()) {
        ids.emplace_back(agent->id());
        // Both lookups must return the registry's own objects, compared by address, for every
        // adapter.
        EXPECT_EQ(agentNamed(agent->id()), &agent->names());
        EXPECT_EQ(adapterFor(agent->id()), agent);
    }
    // Each id appears exactly once, in registry order.
    EXPECT_EQ(ids, (std::vector<std::string> {"claude", "copilot", "qwen", "gemini", "codex", "opencode"}));
    // An id that belongs to no agent returns nullptr.
    EXPECT_EQ(adapterFor("zsh"), nullptr);
}
