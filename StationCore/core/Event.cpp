#include "core/Event.h"

#include "core/JsonIntegers.h"

#include <nlohmann/json.hpp>

namespace ferrovel {

namespace {

using nlohmann::json;

// Reading one field either succeeds (possibly with nothing, for an absent optional key) or spoils the line.
struct Reader
{
    const json& object;
    bool ok = true;

    const json* find(const char* key)
    {
        auto it = object.find(key);
        return it == object.end() ? nullptr : &*it;
    }

    std::int64_t requiredInteger(const char* key)
    {
        const json* value = find(key);
        const auto number = value ? exactInt64(*value) : std::nullopt;
        if (!number)
            ok = false;
        return number.value_or(0);
    }

    std::string requiredString(const char* key)
    {
        const json* value = find(key);
        if (!value || !value->is_string()) {
            ok = false;
            return {};
        }
        return value->get_ref<const std::string&>();
    }

    std::optional<std::int64_t> optionalInteger(const char* key)
    {
        const json* value = find(key);
        if (!value || value->is_null())
            return std::nullopt;
        auto number = exactInt64(*value);
        if (!number)
            ok = false;
        return number;
    }

    std::optional<std::string> optionalString(const char* key)
    {
        const json* value = find(key);
        if (!value || value->is_null())
            return std::nullopt;
        if (!value->is_string()) {
            ok = false;
            return std::nullopt;
        }
        return value->get_ref<const std::string&>();
    }
};

} // namespace

std::optional<Event> Event::parse(std::string_view line)
{
    // No exceptions: a line that is not JSON comes back as a discarded value.
    const json object = json::parse(line.begin(), line.end(), nullptr, false);
    if (!object.is_object())
        return std::nullopt;

    Reader r {object};
    Event e;
    e.v = r.requiredInteger("v");
    e.ts = r.requiredInteger("ts");
    e.src = r.requiredString("src");
    e.id = r.requiredString("id");
    const std::string name = r.requiredString("event");
    e.kind = r.optionalString("kind");
    e.label = r.optionalString("label");
    e.folder = r.optionalString("folder");
    e.cmd = r.optionalString("cmd");
    e.exit = r.optionalInteger("exit");
    e.note = r.optionalString("note");
    e.title = r.optionalString("title");
    e.cause = r.optionalString("cause");
    if (!r.ok)
        return std::nullopt;

    const auto parsedName = eventNameFromRaw(name);
    if (!parsedName || e.v != 1)
        return std::nullopt;
    e.event = *parsedName;
    return e;
}

} // namespace ferrovel
