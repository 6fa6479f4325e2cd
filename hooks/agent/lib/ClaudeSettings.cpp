#include "ClaudeSettings.h"

#include "ShellQuote.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace ferrovel::ClaudeSettings {

namespace {

constexpr std::string_view binaryName = "ferrovel-hook";
constexpr int timeoutSeconds = 5;

struct Gate
{
    std::string_view event;
    Version since;
};

// The agent version that introduced each hook event we use. PostToolUseFailure has no changelog entry;
// it appeared between 2.1.10 and 2.1.33, so the later one is taken. Interrupt: the first published version
// whose list of hook events (the client prints it when a settings file names one it does not know) holds
// it; 2.1.332 does not.
constexpr std::array<Gate, 13> gates = {{
    {"SessionStart", {1, 0, 62}},
    {"UserPromptSubmit", {1, 0, 54}},
    {"PreToolUse", {1, 0, 38}},
    {"PermissionRequest", {2, 0, 45}},
    {"Notification", {1, 0, 38}},
    {"PostToolUse", {1, 0, 38}},
    {"PostToolUseFailure", {2, 1, 33}},
    {"Stop", {1, 0, 38}},
    {"StopFailure", {2, 1, 78}},
    {"Interrupt", {2, 1, 337}},
    {"PreCompact", {1, 0, 48}},
    {"PostCompact", {2, 1, 76}},
    {"SessionEnd", {1, 0, 85}},
}};

// The program at `path` is ours by its name, wherever it was installed.
bool namesOurBinary(std::string_view path)
{
    return path == binaryName
        || (path.ends_with(binaryName) && path[path.size() - binaryName.size() - 1] == '/');
}

// Stops reading at the first container nested deeper than maxDepth; every other value passes.
class DepthProbe
{
public:
    bool tooDeep = false;

    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Document::number_integer_t) { return true; }
    bool number_unsigned(Document::number_unsigned_t) { return true; }
    bool number_float(Document::number_float_t, const std::string&) { return true; }
    bool string(std::string&) { return true; }
    bool binary(Document::binary_t&) { return true; }
    bool key(std::string&) { return true; }
    bool start_object(std::size_t) { return enter(); }
    bool start_array(std::size_t) { return enter(); }
    bool end_object() { return leave(); }
    bool end_array() { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    std::size_t depth = 0;

    bool enter()
    {
        tooDeep = ++depth > maxDepth;
        return !tooDeep;
    }
    bool leave()
    {
        --depth;
        return true;
    }
};

} // namespace

std::optional<Version> parseVersion(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))
            || (i > 0 && std::isdigit(static_cast<unsigned char>(text[i - 1]))))
            continue;
        Version v;
        const char* p = text.data() + i;
        const char* end = text.data() + text.size();
        int* parts[] = {&v.major, &v.minor, &v.patch};
        bool ok = true;
        for (int k = 0; k < 3 && ok; ++k) {
            const auto [next, ec] = std::from_chars(p, end, *parts[k]);
            ok = ec == std::errc() && (k == 2 || (next < end && *next == '.'));
            p = next + (k < 2 ? 1 : 0);
        }
        if (ok)
            return v;
    }
    return std::nullopt;
}

std::vector<std::string> eventsFor(std::optional<Version> version)
{
    std::vector<std::string> events;
    for (const auto& gate : gates)
        if (!version || *version >= gate.since)
            events.emplace_back(gate.event);
    return events;
}

std::string hookCommand(const std::string& binaryPath)
{
    return hookCommand(binaryPath, {});
}

std::string hookCommand(const std::string& binaryPath, const std::vector<std::string>& words)
{
    // Short, since the client shows it after some events ("PreCompact [...] completed successfully").
    // When the binary is gone the shell's complaint goes to /dev/null and cat drains the payload, so the
    // handler still succeeds.
    std::string args;
    for (const auto& word : words)
        args += " " + word;
    return ShellQuote::quote(binaryPath) + args + " 2>/dev/null || cat >/dev/null";
}

namespace {

// What hookCommand() wrote before it was shortened; still ours, so that setup replaces it and uninstall
// removes it.
std::string formerHookCommand(const std::string& binaryPath, const std::vector<std::string>& words)
{
    const std::string q = ShellQuote::quote(binaryPath);
    std::string args;
    for (const auto& word : words)
        args += " " + word;
    return "[ -x " + q + " ] && exec " + q + args + "; cat >/dev/null";
}

} // namespace

bool isOurs(const Document& handler)
{
    return isOurs(handler, {});
}

bool isOurs(const Document& handler, const std::vector<std::string>& words)
{
    if (!handler.is_object())
        return false;
    const auto it = handler.find("command");
    if (it == handler.end() || !it->is_string())
        return false;
    // Exactly the command hookCommand() writes (or wrote), for a binary of our name anywhere: a user's
    // own handler that merely mentions our binary is theirs.
    const auto& command = it->get_ref<const std::string&>();
    constexpr std::string_view formerLead = "[ -x ";
    std::size_t pos = command.starts_with(formerLead) ? formerLead.size() : 0;
    const auto path = ShellQuote::unquote(command, pos);
    return path && namesOurBinary(*path)
        && (command == hookCommand(*path, words) || command == formerHookCommand(*path, words));
}

std::optional<Document> parse(std::string_view text, std::string& error)
{
    // Copying, comparing and printing a document all recurse once per level: a file nested deep enough
    // would take minutes and gigabytes to write back, or overflow the stack. No real settings file comes
    // near the bound.
    DepthProbe probe;
    Document::sax_parse(text.begin(), text.end(), &probe, nlohmann::detail::input_format_t::json, false);
    if (probe.tooDeep) {
        error = "it nests values more than " + std::to_string(maxDepth) + " levels deep";
        return std::nullopt;
    }
    try {
        Document doc = Document::parse(text.begin(), text.end(), nullptr, true, false);
        if (!doc.is_object()) {
            error = "it does not hold a JSON object";
            return std::nullopt;
        }
        return doc;
    } catch (const nlohmann::json::exception& e) { // a syntax error, or a number out of range
        error = std::string("it is not valid JSON (") + e.what() + ")";
        return std::nullopt;
    }
}

Change uninstall(Document settings)
{
    return uninstall(std::move(settings), [](const Document& handler) { return isOurs(handler); });
}

Change uninstall(Document settings, const Ownership& ours)
{
    Change out;
    auto hooks = settings.find("hooks");
    if (hooks == settings.end() || !hooks->is_object()) {
        out.settings = std::move(settings);
        return out;
    }
    std::vector<std::string> emptiedEvents;
    for (auto& [event, groups] : hooks->items()) {
        if (!groups.is_array())
            continue;
        bool groupRemoved = false;
        for (std::size_t g = groups.size(); g-- > 0;) {
            auto& group = groups[g];
            if (!group.is_object())
                continue;
            const auto handlers = group.find("hooks");
            if (handlers == group.end() || !handlers->is_array())
                continue;
            const auto before = handlers->size();
            Document kept = Document::array();
            for (const auto& h : *handlers)
                if (!ours(h))
                    kept.push_back(h);
            if (kept.size() == before)
                continue;
            out.changed = true;
            if (kept.empty()) {
                groups.erase(g);
                groupRemoved = true;
            } else
                *handlers = std::move(kept);
        }
        if (groupRemoved && groups.empty())
            emptiedEvents.push_back(event);
    }
    for (const auto& event : emptiedEvents)
        hooks->erase(event);
    if (!emptiedEvents.empty() && hooks->empty())
        settings.erase("hooks");
    out.settings = std::move(settings);
    return out;
}

Change install(Document settings, const std::string& command, const std::vector<std::string>& events)
{
    const bool permissionRequests
        = std::find(events.begin(), events.end(), "PermissionRequest") != events.end();
    std::vector<Registration> groups;
    for (const auto& event : events) {
        Registration group {event, std::nullopt};
        if (event == "Notification")
            group.matcher = permissionRequests
                ? "elicitation_dialog|elicitation_url_dialog"
                : "permission_prompt|elicitation_dialog|elicitation_url_dialog";
        // Only a compaction inside a turn changes the row. The client echoes the command of every
        // compaction hook it runs, so the user's own /compact runs none of ours.
        if (event == "PreCompact" || event == "PostCompact")
            group.matcher = "auto";
        groups.push_back(std::move(group));
    }
    return install(
        std::move(settings), command, groups, [](const Document& handler) { return isOurs(handler); },
        timeoutSeconds);
}

Change install(Document settings, const std::string& command, const std::vector<Registration>& groups,
    const Ownership& ours, int timeout)
{
    Change out;
    if (!settings.is_object()) {
        out.error = "it does not hold a JSON object";
        return out;
    }
    // Check the shape first, so that a file we cannot extend is never half changed.
    if (const auto hooks = settings.find("hooks"); hooks != settings.end()) {
        if (!hooks->is_object()) {
            out.error = "its \"hooks\" entry is not an object";
            return out;
        }
        for (const auto& [event, matcher] : groups)
            if (const auto it = hooks->find(event); it != hooks->end() && !it->is_array()) {
                out.error = "its \"hooks\" entry for " + event + " is not a list";
                return out;
            }
    }
    const Document before = settings;
    settings = std::move(*uninstall(std::move(settings), ours).settings);
    auto& hooks = settings["hooks"];
    if (hooks.is_null())
        hooks = Document::object();
    for (const auto& [event, matcher] : groups) {
        Document group = Document::object();
        if (matcher)
            group["matcher"] = *matcher;
        group["hooks"]
            = Document::array({Document {{"type", "command"}, {"command", command}, {"timeout", timeout}}});
        auto& list = hooks[event];
        if (list.is_null())
            list = Document::array();
        list.push_back(std::move(group));
    }
    out.changed = settings != before;
    out.settings = std::move(settings);
    return out;
}

} // namespace ferrovel::ClaudeSettings
