/*
 * Reads payload fields defensively: a wrong type or a missing key reads as absent, empty or false
 * instead of throwing. Small text helpers trim, cut and shorten strings for display. Every lookup
 * uses the non-throwing find, and objectAt returns a reference into the payload or to a shared
 * empty object, never a copy.
 */
#include "PayloadFields.h"

#include <algorithm>
#include <array>

namespace ferrovel::PayloadFields {

using nlohmann::json;

std::optional<std::string> stringAt(const json& object, std::string_view key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

std::string stringOr(const json& object, std::string_view key)
{
    return stringAt(object, key).value_or(std::string {});
}

const json& objectAt(const json& object, std::string_view key)
{
    // One static empty object stands in for every miss, so the returned reference outlives the
    // call.
    static const json none = json::object();
    if (!object.is_object())
        return none;
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

bool boolAt(const json& object, std::string_view key)
{
    if (!object.is_object())
        return false;
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

std::string_view trimmed(std::string_view s)
{
    constexpr std::string_view space = " \t\r\n\f\v";
    const auto first = s.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(space);
    // For example, "  ab " gives first 2 and last 3, so the result is "ab".
    return s.substr(first, last - first + 1);
}

std::string baseName(std::string_view path)
{
    // "src/lib//" is stripped to "src/lib" and gives "lib". A path with no separator is returned
    // whole.
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.remove_suffix(1);
    const auto slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string firstLine(std::string_view s)
{
    s = trimmed(s);
    return std::string(s.substr(0, s.find('\n')));
}

std::string shortened(std::string s, std::size_t maxBytes)
{
    if (s.size() <= maxBytes)
        return s;
    std::size_t cut = maxBytes;
    // Backs off over continuation bytes so a multi-byte character is never split: "héllo" with
    // maxBytes 2 cuts at 1 and gives "h…". The ellipsis adds three bytes beyond maxBytes.
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
        --cut;
    s.resize(cut);
    return s + "\xE2\x80\xA6";
}

// Background work still runs when any entry's status is not a finished one. The kinds of tasks keep
// growing, so the status decides, not the kind.
bool backgroundWorkRunning(const json& payload)
{
    const auto it = payload.find("background_tasks");
    if (it == payload.end() || !it->is_array())
        return false;
    static constexpr std::array<std::string_view, 10> finished = {"completed", "complete", "done", "failed",
        "error", "killed", "stopped", "cancelled", "canceled", "exited"};
    for (const auto& task : *it) {
        if (!task.is_object())
            continue;
        const auto status = stringAt(task, "status");
        // An entry with no string status counts as still running, while entries that are not
        // objects are skipped.
        if (!status)
            return true;
        if (std::find(finished.begin(), finished.end(), *status) == finished.end())
            return true;
    }
    return false;
}

bool endsWithQuestion(const json& payload)
{
    const auto message = stringAt(payload, "last_assistant_message");
    if (!message)
        return false;
    const auto text = trimmed(*message);
    return !text.empty() && text.back() == '?';
}

} // namespace ferrovel::PayloadFields
