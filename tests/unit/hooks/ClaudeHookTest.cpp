/*
 * Checks how ClaudeHook::eventFor turns one hook payload from the Claude client into at most one
 * Event, and that each Event it returns survives EventLine::format followed by Event::parse. A
 * table of payloads, built from a shared base and merged extra fields, is paired with the Event
 * each should give, or with nullopt where no line is wanted. Further tests cover three things: the
 * transcript title callback, payloads that are huge, cut short or deeply nested (read through
 * Payload::parse), and the saved fuzzer inputs. Every expected Event is stamped with the fixed
 * `now` that the tests pass to eventFor, so timestamps compare equal.
 */
#include "ClaudeHook.h"

#include "EventLine.h"
#include "Payload.h"
#include "Transcript.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace ferrovel;
using nlohmann::json;

namespace {

// Fixed clock value handed to every eventFor call; agent() copies it into ts so that expected and
// produced events match.
constexpr Ms now = 1700000000000;

// The fields every hook payload carries, as the agent sends them.
json common(const std::string& hook)
{
    // The session id and cwd here reappear in agent() as id and folder, and the transcript path is
    // what the title callback must receive.
    return {{"session_id", "abc123"}, {"transcript_path", "/home/user/.claude/projects/p/abc123.jsonl"},
        {"cwd", "/home/user/my-project"}, {"permission_mode", "default"}, {"hook_event_name", hook}};
}

json with(json base, const json& extra)
{
    // nlohmann's update overwrites keys already in base, so a case can replace a common field as
    // well as add new ones.
    base.update(extra);
    return base;
}

Event agent(Event::Name name)
{
    // The fields every produced agent Event shares; the cases differ only in event, note, cause
    // and exit.
    Event e;
    e.ts = now;
    e.src = "claude";
    e.id = "abc123";
    e.event = name;
    e.kind = "agent";
    e.folder = "/home/user/my-project";
    return e;
}

Event agent(Event::Name name, std::optional<std::string> note, std::optional<std::string> cause = {},
    std::optional<std::int64_t> exit = {})
{
    // Later parameters default to empty, so agent(N::stop, nullopt, nullopt, 0) sets only exit,
    // and agent(N::stop, nullopt, "background") sets only cause.
    Event e = agent(name);
    e.note = std::move(note);
    e.cause = std::move(cause);
    e.exit = exit;
    return e;
}

// One table row: name feeds SCOPED_TRACE, and an empty expected means eventFor must return no
// Event at all.
struct Case
{
    const char* name;
    json payload;
    std::optional<Event> expected;
};

// Shared Bash tool input; its description, not its command, becomes the activity note in the "bash
// tool" case.
const json bash = {{"command", "npm test"}, {"description", "Run test suite"}, {"timeout", 120000},
    {"run_in_background", false}};
// AskUserQuestion input; the question tool maps to a wait as PreToolUse and to a handback resume
// as PostToolUse, while its PermissionRequest gives nothing.
const json question = {{"questions",
    json::array({{{"question", "Which database?"}, {"header", "DB"},
        {"options", json::array({{{"label", "Postgres"}}, {{"label", "SQLite"}}})},
        {"multiSelect", false}}})}};

std::vector<Case> cases()
{
    using N = Event::Name;
    // Rows whose expected value is nullopt mark payloads that give no line: a compaction-sourced
    // start, an idle notification, a manual compaction, a subagent's interrupt, an unlisted hook,
    // a missing session id and a non-object.
    return {
        {"session start", with(common("SessionStart"), {{"source", "startup"}, {"model", "claude-x"}}),
            agent(N::start)},
        {"session start after a compaction", with(common("SessionStart"), {{"source", "compact"}}),
            std::nullopt},
        {"typed prompt", with(common("UserPromptSubmit"), {{"prompt", "Fix the failing test"}}),
            agent(N::resume)},
        {"wake-up for a finished task",
            with(common("UserPromptSubmit"),
                {{"prompt", "<task-notification>\n<task-id>b1</task-id>\n<status>completed</status>"}}),
            agent(N::activity, "background work")},
        {"system notification prompt",
            with(common("UserPromptSubmit"), {{"prompt", "[SYSTEM NOTIFICATION - NOT USER INPUT] done"}}),
            agent(N::activity, "background work")},
        {"cross-session message",
            with(common("UserPromptSubmit"), {{"prompt", "<cross-session-message from=x>"}}),
            agent(N::activity, "background work")},
        {"bash tool",
            with(common("PreToolUse"), {{"tool_name", "Bash"}, {"tool_input", bash}, {"tool_use_id", "t1"}}),
            agent(N::activity, "Run test suite")},
        {"edit tool",
            with(common("PreToolUse"),
                {{"tool_name", "Edit"}, {"tool_input", {{"file_path", "/p/src/main.cpp"}}}}),
            agent(N::activity, "Editing main.cpp")},
        {"mcp tool",
            with(common("PreToolUse"),
                {{"tool_name", "mcp__github__create_issue"}, {"tool_input", json::object()}}),
            agent(N::activity, "Using create_issue (github)")},
        {"question asked",
            with(common("PreToolUse"), {{"tool_name", "AskUserQuestion"}, {"tool_input", question}}),
            agent(N::wait, "Claude has a question for you")},
        {"permission request (it has no tool_use_id)",
            with(common("PermissionRequest"),
                {{"tool_name", "Bash"}, {"tool_input", bash},
                    {"permission_suggestions", json::array({{{"type", "addRules"}}})}}),
            agent(N::wait, "Claude needs your permission to use Bash")},
        {"plan to review",
            with(common("PermissionRequest"),
                {{"tool_name", "ExitPlanMode"}, {"tool_input", {{"plan", "1. x"}}}}),
            agent(N::wait, "Claude has a plan for you to review")},
        {"permission request for a question",
            with(common("PermissionRequest"), {{"tool_name", "AskUserQuestion"}, {"tool_input", question}}),
            std::nullopt},
        {"permission prompt notification",
            with(common("Notification"),
                {{"message", "Claude needs your permission"}, {"notification_type", "permission_prompt"}}),
            agent(N::wait, "Claude needs your permission")},
        {"elicitation notification",
            with(common("Notification"),
                {{"message", "MCP server wants your input"}, {"notification_type", "elicitation_dialog"}}),
            agent(N::wait, "MCP server wants your input")},
        {"idle notification",
            with(common("Notification"),
                {{"message", "Claude is waiting for your input"}, {"notification_type", "idle_prompt"}}),
            std::nullopt},
        {"tool done",
            with(common("PostToolUse"),
                {{"tool_name", "Bash"}, {"tool_input", bash}, {"tool_response", {{"stdout", "ok"}}}}),
            agent(N::resume, std::nullopt, "tool")},
        {"tool failed",
            with(common("PostToolUseFailure"),
                {{"tool_name", "Bash"}, {"tool_input", bash}, {"error", "Exit code 1"}}),
            agent(N::resume, std::nullopt, "tool")},
        {"question answered",
            with(common("PostToolUse"), {{"tool_name", "AskUserQuestion"}, {"tool_input", question}}),
            agent(N::resume, std::nullopt, "handback")},
        {"plan answered", with(common("PostToolUseFailure"), {{"tool_name", "ExitPlanMode"}}),
            agent(N::resume, std::nullopt, "handback")},
        {"stop",
            with(common("Stop"),
                {{"stop_hook_active", false}, {"last_assistant_message", "All tests pass."},
                    {"background_tasks", json::array()}, {"session_crons", json::array()}}),
            agent(N::stop, std::nullopt, std::nullopt, 0)},
        {"stop with a running background task",
            with(common("Stop"),
                {{"last_assistant_message", "Started the build in the background?"},
                    {"background_tasks",
                        json::array({{{"id", "b1"}, {"type", "local_bash"}, {"status", "running"},
                                         {"description", "build"}, {"command", "make"}},
                            {{"id", "b0"}, {"type", "subagent"}, {"status", "completed"}}})}}),
            agent(N::stop, std::nullopt, "background")},
        {"stop with finished background tasks and a question",
            with(common("Stop"),
                {{"last_assistant_message", "Shall I push it?  \n"},
                    {"background_tasks", json::array({{{"id", "b0"}, {"status", "completed"}}})}}),
            agent(N::stop, "question")},
        {"stop failure", with(common("StopFailure"), {{"error", "rate_limit"}}),
            agent(N::stop, std::nullopt, std::nullopt, 1)},
        // A turned-down permission and Esc end the turn with no Stop after them.
        {"permission turned down",
            with(common("Interrupt"), {{"reason", "permission_denied"}, {"via", "terminal"}}),
            agent(N::stop, std::nullopt, std::nullopt, 0)},
        {"stopped by the user", with(common("Interrupt"), {{"source", "user"}, {"reason", "stop"}}),
            agent(N::stop, std::nullopt, std::nullopt, 0)},
        {"stopped with background work left",
            with(common("Interrupt"),
                {{"source", "user"},
                    {"background_tasks", json::array({{{"id", "b1"}, {"status", "running"}}})}}),
            agent(N::stop, std::nullopt, "background")},
        {"a subagent stopped", with(common("Interrupt"), {{"source", "user"}, {"agent_id", "a1"}}),
            std::nullopt},
        // Only an automatic compaction runs inside a turn; the user's /compact leaves the row as it is.
        {"compaction in a turn",
            with(common("PreCompact"), {{"trigger", "auto"}, {"custom_instructions", ""}}),
            agent(N::activity, "compacting")},
        {"compaction in a turn done",
            with(common("PostCompact"), {{"trigger", "auto"}, {"compact_summary", "…"}}), agent(N::activity)},
        {"compaction asked for", with(common("PreCompact"), {{"trigger", "manual"}}), std::nullopt},
        {"compaction asked for done", with(common("PostCompact"), {{"trigger", "manual"}}), std::nullopt},
        {"session end", with(common("SessionEnd"), {{"reason", "prompt_input_exit"}}), agent(N::end)},
        {"event we do not show", with(common("SubagentStart"), {{"agent_id", "a1"}}), std::nullopt},
        {"no session id", json {{"hook_event_name", "Stop"}}, std::nullopt},
        {"not an object", json::array({1, 2}), std::nullopt},
    };
}

} // namespace

// Each row is checked twice: against its expected Event, and again after a format/parse round
// trip, so every field eventFor sets must survive the line format.
TEST(ClaudeHook, PayloadsMapToTheirEventLines)
{
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        const auto event = ClaudeHook::eventFor(c.payload, now);
        EXPECT_EQ(event, c.expected);
        if (event) {
            const std::string line = EventLine::format(*event);
            // The formatted line loses its final character before Event::parse sees it, and the
            // parsed value must still equal the expected Event exactly.
            EXPECT_EQ(Event::parse(std::string_view(line).substr(0, line.size() - 1)), c.expected);
        }
    }
}

// Checks that Transcript::latestTitle takes the last title record of either kind, and that
// eventFor fills Event::title through its callback.
TEST(ClaudeHook, PromptTakesTheLatestTitleOfTheTranscript)
{
    const std::string transcript
        = R"({"type":"user","message":{"content":"hi"}})"
          "\n"
          R"({"type":"ai-title","aiTitle":"Fix login bug"})"
          "\n"
          R"({"type":"assistant","message":{"content":"the \"custom-title\" record"}})"
          "\n"
          R"({"type":"custom-title","customTitle":"Login fix","sessionId":"abc123"})"
          "\n"
          R"({"type":"assistant","message":{"content":"done"}})"
          "\n";
    // The custom-title record comes after the ai-title, so it wins; the assistant record that only
    // mentions "custom-title" inside a string is not taken as a title.
    EXPECT_EQ(Transcript::latestTitle(transcript), "Login fix");
    // Cutting the text just before the custom-title record leaves the ai-title as the latest, so
    // the result becomes "Fix login bug".
    EXPECT_EQ(Transcript::latestTitle(transcript.substr(0, transcript.find("{\"type\":\"custom-title"))),
        "Fix login bug");
    // A transcript with no title record yields nullopt rather than an empty string.
    EXPECT_EQ(Transcript::latestTitle(R"({"type":"assistant"})"), std::nullopt);

    std::string seen;
    // The callback records the path it was given, which shows that eventFor passes the payload's
    // transcript_path through unchanged.
    const auto event = ClaudeHook::eventFor(
        with(common("UserPromptSubmit"), {{"prompt", "go on"}}), now, [&](const std::string& path) {
            seen = path;
            return Transcript::latestTitle(transcript);
        });
    ASSERT_TRUE(event);
    EXPECT_EQ(seen, "/home/user/.claude/projects/p/abc123.jsonl");
    EXPECT_EQ(event->title, "Login fix");

    // A new session's title comes while its first turn runs: each tool's end reads it again.
    const auto titled = [&](const json& payload) {
        const auto e = ClaudeHook::eventFor(
            payload, now, [&](const std::string&) { return Transcript::latestTitle(transcript); });
        return e ? e->title : std::nullopt;
    };
    // Both PostToolUse and PostToolUseFailure run the callback too, not just UserPromptSubmit.
    EXPECT_EQ(titled(with(common("PostToolUse"), {{"tool_name", "Bash"}})), "Login fix");
    EXPECT_EQ(titled(with(common("PostToolUseFailure"), {{"tool_name", "Bash"}})), "Login fix");
}

// The second argument of Payload::parse is true only where the text was cut short before its end;
// these cases feed eventFor huge, truncated and malformed input.
TEST(ClaudeHook, HugeAndBrokenPayloads)
{
    // A tool input over 1 MB still gives its short line.
    const std::string big(1200000, 'x');
    const json write = with(common("PreToolUse"),
        {{"tool_name", "Write"}, {"tool_input", {{"file_path", "/p/data.bin"}, {"content", big}}}});
    // The dump is over 1.2 million characters, almost all of it the content field, yet the note
    // comes from file_path alone.
    const std::string text = write.dump();
    EXPECT_EQ(ClaudeHook::eventFor(Payload::parse(text, false), now),
        agent(Event::Name::activity, "Writing data.bin"));

    // Cut short by the read limit: the complete fields before the cut still name the event.
    // (Keys in the order the agent writes them: the session first, the big texts last.)
    const std::string stopText
        = R"({"session_id":"abc123","cwd":"/home/user/my-project",)"
          R"("hook_event_name":"Stop","stop_hook_active":false,"last_assistant_message":")"
        + big + "\"}";
    // Half of stopText ends inside last_assistant_message, so the session id, cwd and hook name
    // have already been read; the result is a plain Stop with exit 0.
    const auto cut = Payload::parse(std::string_view(stopText).substr(0, stopText.size() / 2), true);
    EXPECT_EQ(ClaudeHook::eventFor(cut, now), agent(Event::Name::stop, std::nullopt, std::nullopt, 0));

    // A complete but invalid payload is nothing.
    for (const std::string bad : {"", "   ", "{\"hook_event_name\":\"Stop\",", "not json", "{} {}"})
        EXPECT_TRUE(Payload::parse(bad, false).is_null()) << bad;
}

// Nesting deeper than Payload::maxDepth must not stop eventFor from finding the shallow fields;
// only the part past the bound is dropped.
TEST(ClaudeHook, DeeplyNestedPayloadsGiveTheirLineOrNone)
{
    // Builds depth levels of {"k": ... } or [ ... ] around the number 1; 130000 array levels or
    // 80000 object levels lie far past any small bound.
    const auto nested = [](std::size_t depth, bool objects) {
        std::string s;
        for (std::size_t i = 0; i < depth; ++i)
            s += objects ? "{\"k\":" : "[";
        s += "1";
        for (std::size_t i = 0; i < depth; ++i)
            s += objects ? '}' : ']';
        return s;
    };
    const std::string head = R"({"session_id":"abc123","cwd":"/home/user/my-project",)"
                             R"("hook_event_name":"PreToolUse","tool_name":"Write","tool_input":)"
                             R"({"file_path":"/p/data.bin","content":)";
    for (const bool objects : {false, true}) {
        const std::string deep = nested(objects ? 80000 : 130000, objects);
        SCOPED_TRACE(objects ? "objects" : "arrays");
        // Deep inside a payload: the fields the line needs are all there.
        const std::string text = head + deep + "}}";
        EXPECT_EQ(ClaudeHook::eventFor(Payload::parse(text, false), now),
            agent(Event::Name::activity, "Writing data.bin"));
        // Halving the text cuts it inside the openers, so only the truncated path can give the
        // line here.
        EXPECT_EQ(ClaudeHook::eventFor(
                      Payload::parse(std::string_view(text).substr(0, text.size() / 2), true), now),
            agent(Event::Name::activity, "Writing data.bin"));
        // The whole payload: no event, and the part within the bound is kept.
        const json whole = Payload::parse(deep, false);
        // Walks down "k" or index 0 until it reaches a non-structured value; the count must equal
        // Payload::maxDepth, and the value found there must be null in place of the deeper levels.
        const json* inner = &whole;
        std::size_t levels = 0;
        while (inner->is_structured()) {
            inner = objects ? &(*inner)["k"] : &(*inner)[0];
            ++levels;
        }
        EXPECT_EQ(levels, Payload::maxDepth);
        EXPECT_TRUE(inner->is_null());
        // The bare nested value has no hook fields, so no Event results.
        EXPECT_FALSE(ClaudeHook::eventFor(whole, now));
    }
    // The read limit's worth of openers, cut short.
    EXPECT_TRUE(Payload::parse(std::string(4u << 20, '['), true).is_array());
    EXPECT_TRUE(Payload::parse(std::string(4u << 20, '['), false).is_null());
}

// Inputs the payload fuzzer keeps (its first byte picks the path, as in the fuzzer): each gives at most
// one line, which the app accepts.
TEST(ClaudeHook, FuzzRegressionsGiveAtMostOneValidLine)
{
    // Replays every saved file, which keeps a fuzzer-found crash or bad line from coming back.
    int replayed = 0;
    // FERROVEL_HOOK_FUZZ_DIR has to be defined by the build; the directory is read in whatever
    // order the filesystem gives.
    for (const auto& entry : std::filesystem::directory_iterator(FERROVEL_HOOK_FUZZ_DIR "/regressions")) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << entry.path();
        // The first byte is only a selector: its value mod 3 must be 0 here, and its 0x80 bit
        // becomes Payload::parse's truncation flag, as the next call shows.
        ASSERT_EQ(static_cast<unsigned char>(bytes[0]) % 3, 0) << "only payload inputs are kept here";
        const auto event = ClaudeHook::eventFor(
            Payload::parse(std::string_view(bytes).substr(1), static_cast<unsigned char>(bytes[0]) & 0x80),
            now);
        if (event) {
            const std::string line = EventLine::format(*event);
            // Unlike the table test, nothing is compared with an expected value; a line that is
            // produced only has to parse back.
            EXPECT_TRUE(Event::parse(std::string_view(line).substr(0, line.size() - 1))) << entry.path();
        }
        ++replayed;
    }
    // At least three inputs must have been replayed, so an empty or misplaced directory fails the
    // test.
    EXPECT_GE(replayed, 3);
}
