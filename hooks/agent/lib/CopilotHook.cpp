#include "CopilotHook.h"

#include "AgentPayload.h"
#include "ClaudeHook.h"
#include "PayloadFields.h"
#include "Transcript.h"

#include <array>
#include <chrono>
#include <thread>
#include <utility>

namespace ferrovel::CopilotHook {

namespace {

using nlohmann::json;
using namespace PayloadFields;

constexpr std::string_view askTool = "ask_user";

// Copilot's tools that do what one of Claude Code's does: Claude Code's name, and the argument that holds
// what Claude Code's `file_path` holds.
struct Alias
{
    std::string_view copilot, claude, pathKey;
};
constexpr std::array<Alias, 9> aliases = {{
    {"bash", "Bash", {}},
    {"view", "Read", "path"},
    {"create", "Write", "path"},
    {"edit", "Edit", "path"},
    {"grep", "Grep", {}},
    {"glob", "Glob", {}},
    {"task", "Agent", {}},
    {"web_fetch", "WebFetch", {}},
    {"fetch", "WebFetch", {}},
}};

bool isQuestionText(const std::optional<std::string>& text)
{
    if (!text)
        return false;
    const auto t = trimmed(*text);
    return !t.empty() && t.back() == '?';
}

// The words of an errorOccurred payload's error: a string, or an object whose message may itself be the
// provider's JSON error body ({"type": ..., "message": ...}).
std::string errorMessage(const json& payload)
{
    const auto found = payload.find("error");
    if (found == payload.end())
        return {};
    std::string message = found->is_string() ? found->get<std::string>() : stringOr(*found, "message");
    const auto body = json::parse(message, nullptr, false);
    if (body.is_object()) {
        if (auto inner = stringAt(body, "message"))
            message = *inner;
        else if (auto nested = stringAt(objectAt(body, "error"), "message"))
            message = *nested;
    }
    return firstLine(trimmed(message));
}

} // namespace

std::string toolSummary(const std::string& tool, const json& args)
{
    for (const auto& alias : aliases) {
        if (tool != alias.copilot)
            continue;
        if (alias.pathKey.empty())
            return ClaudeHook::toolSummary(std::string(alias.claude), args);
        return ClaudeHook::toolSummary(
            std::string(alias.claude), json {{"file_path", stringOr(args, alias.pathKey)}});
    }
    return ClaudeHook::toolSummary(tool, args);
}

namespace {

std::optional<Event> eventFor(
    const std::string& hook, const json& payload, Ms now, const LastMessageLookup& lastMessageOf)
{
    if (!payload.is_object())
        return std::nullopt;
    const auto session = stringAt(payload, "sessionId");
    if (!session || session->empty())
        return std::nullopt;
    // Inside a subagent the session is the subagent's own; its work belongs to the session that started
    // it, and its prompts and its end are not that session's.
    const auto agent = stringAt(payload, "agentId");
    const auto parent = stringAt(payload, "parentAgentId");
    const bool inSubagent = agent && parent && !parent->empty() && *agent == *session && *parent != *session;

    Event e = AgentPayload::agentEvent(
        "copilot", inSubagent ? *parent : *session, stringAt(payload, "cwd"), Event::Name::start, now);
    const auto make = [&](Event::Name name) {
        e.event = name;
        return std::optional<Event>(e);
    };
    const auto wait = [&](std::string note) {
        e.note = std::move(note);
        return make(Event::Name::wait);
    };
    const std::string tool = stringOr(payload, "toolName");

    if (hook == "sessionStart")
        return inSubagent ? std::nullopt : make(Event::Name::start);
    if (hook == "userPromptSubmitted") {
        if (inSubagent)
            return std::nullopt;
        const std::string prompt = stringOr(payload, "prompt");
        // Finished background work is handed to the model as a prompt of the client's own.
        if (trimmed(prompt).starts_with("<system_notification>") || ClaudeHook::isWakeUpPrompt(prompt)) {
            e.note = "background work";
            return make(Event::Name::activity);
        }
        return make(Event::Name::resume);
    }
    if (hook == "preToolUse") {
        if (tool == askTool)
            return wait("Copilot has a question for you");
        e.note = toolSummary(tool, objectAt(payload, "toolArgs"));
        return make(Event::Name::activity);
    }
    if (hook == "notification") {
        if (stringOr(payload, "notification_type") != "permission_prompt")
            return std::nullopt;
        const std::string message(trimmed(stringOr(payload, "message")));
        return wait(message.empty() ? std::string("Copilot needs your permission")
                                    : "Copilot needs your permission: " + message);
    }
    if (hook == "postToolUse" || hook == "postToolUseFailure") {
        e.cause = tool == askTool ? "handback" : "tool";
        return make(Event::Name::resume);
    }
    if (hook == "subagentStart") {
        const std::string name = stringOr(payload, "agentName");
        e.note = shortened(name.empty() ? std::string("Starting a subagent") : "Subagent: " + name);
        return make(Event::Name::activity);
    }
    if (hook == "agentStop") {
        if (inSubagent)
            return std::nullopt;
        const auto path = stringAt(payload, "transcriptPath");
        if (lastMessageOf && path && !path->empty() && isQuestionText(lastMessageOf(*path)))
            e.note = "question";
        else
            e.exit = 0;
        return make(Event::Name::stop);
    }
    if (hook == "errorOccurred") {
        if (inSubagent)
            return std::nullopt;
        const auto recoverable = payload.find("recoverable");
        if (recoverable != payload.end() && recoverable->is_boolean() && !recoverable->get<bool>()) {
            e.exit = 1;
            return make(Event::Name::stop);
        }
        // The client calls every failed model call recoverable, the ones it retries and the one it gives
        // up on alike, and runs no hook when it gives up: the row tells what went wrong and stays on until
        // the next event, with no call for an error that may yet pass.
        const std::string message = errorMessage(payload);
        const bool modelCall = stringOr(payload, "errorContext") == "model_call";
        e.note = shortened((modelCall ? "API error" : "Error") + (message.empty() ? "" : ": " + message));
        return make(Event::Name::activity);
    }
    if (hook == "preCompact") {
        if (stringOr(payload, "trigger") != "auto")
            return std::nullopt;
        e.note = "compacting";
        return make(Event::Name::activity);
    }
    if (hook == "sessionEnd")
        return inSubagent ? std::nullopt : make(Event::Name::end);
    return std::nullopt;
}

} // namespace

std::vector<Event> eventsFor(
    const std::string& hook, const json& payload, Ms now, const LastMessageLookup& lastMessageOf)
{
    auto event = eventFor(hook, payload, now, lastMessageOf);
    if (!event)
        return {};
    std::vector<Event> out {*event};
    if (event->event == Event::Name::start && !trimmed(stringOr(payload, "initialPrompt")).empty()) {
        Event turn = std::move(*event);
        turn.event = Event::Name::resume;
        out.push_back(std::move(turn));
    }
    return out;
}

namespace {

// The records of a session log, newest first, each parsed only when asked for: the answers sought are near
// the end of a log that grows all session.
class NewestFirst
{
public:
    explicit NewestFirst(std::string_view log)
        : log_(log)
        , end_(log.size())
    {
    }
    std::optional<json> next()
    {
        if (end_ == 0)
            return std::nullopt;
        const auto newline = end_ >= 2 ? log_.rfind('\n', end_ - 2) : std::string_view::npos;
        const std::size_t begin = newline == std::string_view::npos ? 0 : newline + 1;
        const auto line = log_.substr(begin, end_ - begin);
        end_ = begin;
        return json::parse(line.begin(), line.end(), nullptr, false);
    }

private:
    std::string_view log_;
    std::size_t end_;
};

} // namespace

std::optional<std::string> lastAssistantMessage(std::string_view log)
{
    NewestFirst records(log);
    while (const auto record = records.next()) {
        const std::string type = stringOr(*record, "type");
        if (type.starts_with("user.") || type.starts_with("tool."))
            return std::nullopt;
        if (type != "assistant.message")
            continue;
        const auto& data = objectAt(*record, "data");
        const auto content = stringAt(data, "content");
        // A message that only calls tools has no words; the turn's answer came before it, if at all.
        if (!content || trimmed(*content).empty())
            return std::nullopt;
        return content;
    }
    return std::nullopt;
}

bool stopLogged(std::string_view log)
{
    NewestFirst records(log);
    while (const auto record = records.next()) {
        const std::string type = stringOr(*record, "type");
        if (type == "user.message")
            return false;
        if (type == "hook.start" && stringOr(objectAt(*record, "data"), "hookType") == "agentStop")
            return true;
    }
    return false;
}

std::optional<std::string> lastAssistantMessageInFile(const std::string& path)
{
    // The client writes its log behind the turn, from a buffer it flushes while the hook runs: the turn's
    // last message, or in a short headless run the whole log, is not always in the file when this hook
    // starts. The record of this very hook comes after it, so it is waited for, the file's first lines
    // too: up to 3 s, inside the hook's timeout of 5 (1 s was seen to fall short on a busy machine).
    constexpr int tries = 60;
    constexpr auto pause = std::chrono::milliseconds(50);
    std::string tail = Transcript::tailOfFile(path, 1u << 20);
    for (int i = 1; i < tries && !stopLogged(tail); ++i) {
        std::this_thread::sleep_for(pause);
        tail = Transcript::tailOfFile(path, 1u << 20);
    }
    return lastAssistantMessage(tail);
}

} // namespace ferrovel::CopilotHook
