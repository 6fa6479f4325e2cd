#pragma once

#include <compare>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrovel::ClaudeSettings {

using Document = nlohmann::ordered_json; // keeps the user's key order

struct Version
{
    int major = 0, minor = 0, patch = 0;
    auto operator<=>(const Version&) const = default;
};

// The first "x.y.z" in the text `claude --version` prints, e.g. "2.1.240 (Claude Code)".
std::optional<Version> parseVersion(std::string_view text);

// The hook events to register, in order: those the given agent version knows, all when it is unknown
// (the agent is not installed yet; it will be a current one). Registering a name an old version does
// not know can make it ignore the whole settings file, hence the gate.
std::vector<std::string> eventsFor(std::optional<Version> version);

// The handler's shell command for the hook binary at `binaryPath`: runs it when it is there, and
// otherwise drains the payload and succeeds, so that a removed Ferrovel never shows up as hook errors.
// The client echoes it on screen after some events, so it is short.
std::string hookCommand(const std::string& binaryPath);
// The same for another agent's adapter: the binary is run with `words` (plain words, no quoting needed)
// naming the agent and, where its payloads do not, the event.
std::string hookCommand(const std::string& binaryPath, const std::vector<std::string>& words);

// A handler is ours when its command is the one hookCommand() gives (or gave, before it was shortened)
// for a binary named like ours, wherever that binary lived when it was added; nothing else is.
bool isOurs(const Document& handler);
// The same for the command hookCommand(path, words) gives.
bool isOurs(const Document& handler, const std::vector<std::string>& words);

// Settings nested deeper than this are refused, and the file left as it is.
constexpr std::size_t maxDepth = 100;

// Strict JSON (no comments, no trailing commas); the root must be an object, nested at most maxDepth
// levels. Nothing on failure, with a message for the user in `error`.
std::optional<Document> parse(std::string_view text, std::string& error);

struct Change
{
    std::optional<Document> settings; // absent when the file's shape does not allow the change
    bool changed = false;
    std::string error;
};

// Adds one handler group per event, after the user's own, replacing any of ours from before.
Change install(Document settings, const std::string& command, const std::vector<std::string>& events);

// Removes our handlers; groups, events and the "hooks" object that only held ours go with them.
Change uninstall(Document settings);

// The same two for any agent whose settings have this shape ({"hooks": {EVENT: [{matcher?, hooks: [
// {type, command, timeout}]}]}}): which handlers are ours, the group each event gets, and the handler's
// timeout in the agent's own unit.
using Ownership = std::function<bool(const Document& handler)>;
struct Registration
{
    std::string event;
    std::optional<std::string> matcher;
};
Change install(Document settings, const std::string& command, const std::vector<Registration>& groups,
    const Ownership& ours, int timeout);
Change uninstall(Document settings, const Ownership& ours);

} // namespace ferrovel::ClaudeSettings
