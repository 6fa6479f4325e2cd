#include "AgentPayload.h"

namespace ferrovel::AgentPayload {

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
    static const json none = json::object();
    if (!object.is_object())
        return none;
    const auto it = object.find(key);
    return it == object.end() || !it->is_object() ? none : *it;
}

bool endsWithQuestion(std::string_view text)
{
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return last != std::string_view::npos && text[last] == '?';
}

Event agentEvent(std::string_view src, std::string id, std::optional<std::string> folder, Event::Name name, Ms now)
{
    Event e;
    e.ts = now;
    e.src = std::string(src);
    e.id = std::move(id);
    e.kind = "agent";
    e.folder = std::move(folder);
    e.event = name;
    return e;
}

} // namespace ferrovel::AgentPayload
