// The mappings of Gemini CLI, Codex and OpenCode, driven by the payloads their real clients sent in
// recorded sessions (payloads/*.ndjson: "== scenario" lines, then one payload per line, in order), and
// by single payloads for what only an interactive session shows.
#include "CodexHook.h"
#include "EventLine.h"
#include "GeminiHook.h"
#include "OpenCodeHook.h"
#include "core/TrainEngine.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>

using namespace ferrovel;
using nlohmann::json;

namespace {

constexpr Ms t0 = 1'800'000'000'000;
// Far enough apart that a question at the end of a turn counts (the engine ignores one in a run under
// a minute).
constexpr Ms step = 60'000;

using Mapping = std::function<std::optional<Event>(const json&, Ms)>;

std::map<std::string, std::vector<json>> recorded(const std::string& agent)
{
    std::ifstream in(std::string(FERROVEL_PAYLOAD_DIR) + "/" + agent + ".ndjson");
    EXPECT_TRUE(in) << agent;
    std::map<std::string, std::vector<json>> scenarios;
    std::string line, current;
    while (std::getline(in, line)) {
        if (line.starts_with("== "))
            current = line.substr(3);
        else if (!line.empty())
            scenarios[current].push_back(json::parse(line));
    }
    return scenarios;
}

// An event line in a few words: "stop 0", "wait Gemini CLI needs…", "resume tool", "activity …".
std::string brief(const Event& e)
{
    std::string out(EventLine::nameText(e.event));
    if (e.exit)
        out += " " + std::to_string(*e.exit);
    if (e.cause)
        out += " " + *e.cause;
    if (e.note)
        out += " " + *e.note;
    return out;
}

struct Outcome
{
    std::vector<std::string> lines;
    std::string statusBeforeEnd; // the row's status word after the last event before the session's end
    bool removedAtEnd = false;
};

Outcome replay(const std::vector<json>& payloads, const Mapping& map, const std::string& src)
{
    Outcome out;
    TrainEngine engine;
    Ms now = t0;
    std::string id;
    for (const auto& payload : payloads) {
        now += step;
        const auto e = map(payload, now);
        if (!e)
            continue;
        if (!src.empty()) {
            EXPECT_EQ(e->src, src);
        }
        EXPECT_EQ(e->kind, "agent");
        EXPECT_EQ(e->folder, "/home/user/project");
        // Every line is one the app reads back as written.
        const auto line = EventLine::format(*e);
        EXPECT_EQ(Event::parse(std::string_view(line).substr(0, line.size() - 1)), *e);
        out.lines.push_back(brief(*e));
        id = e->id;
        if (e->event == Event::Name::end && out.statusBeforeEnd.empty()) {
            const auto it = engine.trains().find(id);
            out.statusBeforeEnd
                = it == engine.trains().end() ? "gone" : std::string(rawValue(it->second.status));
        }
        engine.apply(*e, now);
    }
    if (out.statusBeforeEnd.empty()) {
        const auto it = engine.trains().find(id);
        out.statusBeforeEnd = it == engine.trains().end() ? "gone" : std::string(rawValue(it->second.status));
    } else
        out.removedAtEnd = !engine.trains().contains(id);
    return out;
}

struct Scenario
{
    const char* name;
    std::vector<std::string> lines;
    const char* status;
};

void expectScenarios(const std::string& agent, const Mapping& map, const std::vector<Scenario>& table)
{
    const auto scenarios = recorded(agent);
    for (const auto& s : table) {
        SCOPED_TRACE(agent + " " + s.name);
        ASSERT_TRUE(scenarios.contains(s.name));
        const auto out = replay(scenarios.at(s.name), map, agent);
        EXPECT_EQ(out.lines, s.lines);
        EXPECT_EQ(out.statusBeforeEnd, s.status);
        if (!out.lines.empty() && out.lines.back() == "end") {
            EXPECT_TRUE(out.removedAtEnd);
        }
    }
}

json gemini(const std::string& hook, json extra = json::object())
{
    json p = {{"session_id", "g1"}, {"cwd", "/home/user/project"}, {"hook_event_name", hook},
        {"timestamp", "2026-12-17T19:32:58.401Z"}};
    p.update(extra);
    return p;
}

json codex(const std::string& hook, json extra = json::object())
{
    json p = {{"session_id", "c1"}, {"cwd", "/home/user/project"}, {"hook_event_name", hook},
        {"model", "stand-in"}, {"permission_mode", "default"}};
    p.update(extra);
    return p;
}

json opencode(const std::string& hook, json extra = json::object())
{
    json p = {{"session_id", "ses_1"}, {"cwd", "/home/user/project"}, {"hook_event_name", hook},
        {"properties", json::object()}};
    p.update(extra);
    return p;
}

std::vector<std::string> briefs(const Mapping& map, const std::vector<json>& payloads)
{
    return replay(payloads, map, "").lines;
}

} // namespace

TEST(GeminiHook, RecordedHeadlessSessions)
{
    expectScenarios("gemini", GeminiHook::eventFor,
        {
            {"plain", {"start", "resume", "stop 0", "end"}, "DEPARTED"},
            {"question", {"start", "resume", "stop question", "end"}, "FERROVEL"},
            {"bash", {"start", "resume", "activity Create a marker file", "resume tool", "stop 0", "end"},
                "DEPARTED"},
            // The command failed, the turn did not: the agent read the exit code and answered.
            {"fail", {"start", "resume", "activity Fail on purpose", "resume tool", "stop 0", "end"},
                "DEPARTED"},
            // An API error ends a headless run with no turn end; the session's end takes the row away.
            {"apierror", {"start", "resume", "end"}, "ON TIME"},
        });
}

TEST(GeminiHook, InteractivePermissionsAndInterrupts)
{
    const json shell = {{"tool_name", "run_shell_command"},
        {"tool_input", {{"command", "sleep 40"}, {"description", "Wait a while"}, {"is_background", false}}}};
    const json permission = {{"notification_type", "ToolPermission"},
        {"message", "Tool Confirm Shell Command requires execution"},
        {"details",
            {{"type", "exec"}, {"title", "Confirm Shell Command"}, {"command", "sleep 40"},
                {"rootCommand", "sleep"}}}};
    json cancelled = shell;
    cancelled["tool_response"] = {{"llmContent", "Command was cancelled by user before it could complete."},
        {"returnDisplay", "Command cancelled by user."}};
    json ran = shell;
    ran["tool_response"] = {{"llmContent", "Output: slept"}, {"returnDisplay", "slept"}};
    const auto map = GeminiHook::eventFor;
    EXPECT_EQ(briefs(map,
                  {gemini("BeforeAgent", {{"prompt", "wait"}}), gemini("BeforeTool", shell),
                      gemini("Notification", permission), gemini("AfterTool", ran),
                      gemini("AfterAgent", {{"prompt_response", "Done."}})}),
        (std::vector<std::string> {"resume", "activity Wait a while",
            "wait Gemini CLI needs your permission to run sleep", "resume tool", "stop 0"}));
    // Esc on a running tool: the cancelled tool's report is the turn's last word.
    EXPECT_EQ(
        briefs(map, {gemini("BeforeAgent"), gemini("BeforeTool", shell), gemini("AfterTool", cancelled)}),
        (std::vector<std::string> {"resume", "activity Wait a while", "stop 130"}));
    // The only PreCompress the client sends on its own fires before every model call.
    EXPECT_EQ(
        briefs(map,
            {gemini("PreCompress", {{"trigger", "auto"}}), gemini("PreCompress", {{"trigger", "manual"}})}),
        (std::vector<std::string> {"activity compacting"}));
    // /quit sends SessionEnd three times; the later ones find nothing to remove.
    EXPECT_EQ(
        briefs(map, {gemini("SessionEnd", {{"reason", "exit"}}), gemini("SessionEnd", {{"reason", "exit"}})}),
        (std::vector<std::string> {"end", "end"}));
    // The model's own events are never registered, and say nothing if they arrive.
    EXPECT_EQ(briefs(map,
                  {gemini("BeforeModel"), gemini("AfterModel"),
                      gemini("Notification", {{"notification_type", "Other"}})}),
        std::vector<std::string> {});
}

TEST(CodexHook, RecordedHeadlessSessions)
{
    expectScenarios("codex", CodexHook::eventFor,
        {
            {"plain", {"start", "resume", "stop 0", "end"}, "DEPARTED"},
            {"question", {"start", "resume", "stop question", "end"}, "FERROVEL"},
            {"bash",
                {"start", "resume", "activity Running touch ferrovel-marker.txt && echo ferrovel-bash-ok",
                    "resume tool", "stop 0", "end"},
                "DEPARTED"},
            {"fail", {"start", "resume", "activity Running exit 3", "resume tool", "stop 0", "end"},
                "DEPARTED"},
            {"apierror", {"start", "resume", "end"}, "ON TIME"},
            // `codex exec` turns every approval request down by itself, and the turn goes on to its end.
            {"ask",
                {"start", "resume", "activity Running touch ferrovel-marker.txt && echo ferrovel-bash-ok",
                    "wait Codex needs your permission to use Bash", "stop 0", "end"},
                "DEPARTED"},
        });
}

TEST(CodexHook, NotifyProgramAndOddPayloads)
{
    const json turn = {{"type", "agent-turn-complete"}, {"thread-id", "01a285a2"}, {"turn-id", "t1"},
        {"cwd", "/home/user/project"}, {"client", "codex_exec"}, {"input-messages", {"do it"}},
        {"last-assistant-message", "Which file should I change?"}};
    const auto e = CodexHook::notifyEventFor(turn, t0);
    ASSERT_TRUE(e);
    EXPECT_EQ(brief(*e), "stop question");
    EXPECT_EQ(e->id, "01a285a2");
    EXPECT_EQ(e->src, "codex");
    json done = turn;
    done["last-assistant-message"] = "Done.";
    EXPECT_EQ(brief(*CodexHook::notifyEventFor(done, t0)), "stop 0");
    json other = turn;
    other["type"] = "approval-requested";
    EXPECT_FALSE(CodexHook::notifyEventFor(other, t0));
    EXPECT_FALSE(CodexHook::notifyEventFor(json::array(), t0));
    EXPECT_FALSE(CodexHook::eventFor(codex("Stop", {{"session_id", ""}}), t0));
    EXPECT_FALSE(CodexHook::eventFor(json("Stop"), t0));
    EXPECT_EQ(
        brief(*CodexHook::eventFor(codex("PreCompact", {{"trigger", "auto"}}), t0)), "activity compacting");
}

TEST(OpenCodeHook, RecordedSessionsThroughOurPlugin)
{
    expectScenarios("opencode", OpenCodeHook::eventFor,
        {
            {"plain", {"start", "resume", "stop 0"}, "DEPARTED"},
            {"question", {"start", "resume", "stop question"}, "FERROVEL"},
            {"bash", {"start", "resume", "activity Create a marker file", "resume tool", "stop 0"},
                "DEPARTED"},
            {"fail", {"start", "resume", "activity Fail on purpose", "resume tool", "stop 0"}, "DEPARTED"},
            // The client reports the failed turn and goes idle twice.
            {"apierror", {"start", "resume", "stop 1", "stop 1"}, "CANCELLED"},
        });
}

TEST(OpenCodeHook, PermissionsAndInterrupts)
{
    const auto map = OpenCodeHook::eventFor;
    const json bash
        = {{"properties", {{"tool", "bash"}, {"args", {{"command", "sleep 40"}, {"description", "Wait"}}}}}};
    const json asked = {{"properties", {{"permission", "bash"}}}};
    EXPECT_EQ(briefs(map,
                  {opencode("chat.message"), opencode("tool.execute.before", bash),
                      opencode("permission.asked", asked),
                      opencode("permission.replied", {{"properties", {{"reply", "reject"}}}}),
                      opencode("session.idle")}),
        (std::vector<std::string> {
            "resume", "activity Wait", "wait OpenCode needs your permission to use bash", "stop 0"}));
    EXPECT_EQ(briefs(map,
                  {opencode("permission.asked", asked),
                      opencode("permission.replied", {{"properties", {{"reply", "once"}}}})}),
        (std::vector<std::string> {"wait OpenCode needs your permission to use bash", "resume tool"}));
    // Esc Esc: the abort ends the turn, and the aborted tool's report arriving after it changes nothing.
    const json aborted = {{"turn_error", {{"name", "MessageAbortedError"}}}};
    EXPECT_EQ(briefs(map,
                  {opencode("chat.message"), opencode("session.idle", aborted),
                      opencode("tool.execute.after", aborted), opencode("session.idle", aborted)}),
        (std::vector<std::string> {"resume", "stop 130", "stop 130"}));
    EXPECT_EQ(
        briefs(map, {opencode("session.compacted"), opencode("session.deleted"), opencode("session.status")}),
        (std::vector<std::string> {"activity compacted the conversation", "end"}));
}
