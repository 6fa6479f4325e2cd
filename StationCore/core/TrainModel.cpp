/*
 * Converts the enums of trains, command kinds, silences and event names to and from their raw
 * texts, using one fixed table of value–text pairs per enum. Both directions scan the same table,
 * so a value read back from its own text always round-trips. Lookups are linear and compare
 * exactly, case included. Text absent from a table gives nothing, and a value with no row gives an
 * empty view.
 */
#include "core/CommandKind.h"
#include "core/Event.h"
#include "core/Silence.h"
#include "core/TrainStatus.h"

#include <algorithm>
#include <array>
#include <utility>

namespace ferrovel {

namespace {

// Returns the first row whose text equals raw exactly, so letter case matters. Any text that no
// row holds gives nullopt rather than a default value.
template<typename E, std::size_t N>
std::optional<E> fromRaw(const std::array<std::pair<E, std::string_view>, N>& table, std::string_view raw)
{
    for (const auto& [value, text] : table) {
        if (text == raw)
            return value;
    }
    return std::nullopt;
}

// A value that has no row in the table comes back as an empty view, not as a failure.
template<typename E, std::size_t N>
std::string_view toRaw(const std::array<std::pair<E, std::string_view>, N>& table, E value)
{
    for (const auto& [v, text] : table) {
        if (v == value)
            return text;
    }
    return {};
}

// These are the texts of the board's status column. There is one row for each of the six
// TrainStatus enumerators, so a new enumerator needs a row here and a larger N.
constexpr std::array<std::pair<TrainStatus, std::string_view>, 6> statusTexts {{
    {TrainStatus::boarding, "BOARDING"},
    {TrainStatus::onTime, "ON TIME"},
    {TrainStatus::ferrovel, "FERROVEL"},
    {TrainStatus::departed, "DEPARTED"},
    {TrainStatus::cancelled, "CANCELLED"},
    {TrainStatus::stopped, "STOPPED"},
}};

constexpr std::array<std::pair<CommandKind, std::string_view>, 3> kindTexts {{
    {CommandKind::build, "build"},
    {CommandKind::test, "test"},
    {CommandKind::command, "command"},
}};

constexpr std::array<std::pair<Silence, std::string_view>, 7> silenceTexts {{
    {Silence::micInUse, "MIC IN USE"},
    {Silence::muted, "MUTED"},
    {Silence::quickFail, "QUICK FAIL"},
    {Silence::turnedOff, "OFF IN SETTINGS"},
    {Silence::quietHours, "QUIET HOURS"},
    {Silence::repeatAsk, "REPEAT ASK"},
    {Silence::noSound, "NO SOUND"},
}};

// One row for each of the six event names.
constexpr std::array<std::pair<Event::Name, std::string_view>, 6> nameTexts {{
    {Event::Name::start, "start"},
    {Event::Name::wait, "wait"},
    {Event::Name::resume, "resume"},
    {Event::Name::stop, "stop"},
    {Event::Name::end, "end"},
    {Event::Name::activity, "activity"},
}};

} // namespace

// Each rawValue overload and its FromRaw partner share one table, so their texts cannot drift
// apart.
std::string_view rawValue(TrainStatus status)
{
    return toRaw(statusTexts, status);
}
std::optional<TrainStatus> trainStatusFromRaw(std::string_view raw)
{
    return fromRaw(statusTexts, raw);
}
std::string_view rawValue(CommandKind kind)
{
    return toRaw(kindTexts, kind);
}
std::optional<CommandKind> commandKindFromRaw(std::string_view raw)
{
    return fromRaw(kindTexts, raw);
}
std::string_view rawValue(Silence silence)
{
    return toRaw(silenceTexts, silence);
}
std::optional<Silence> silenceFromRaw(std::string_view raw)
{
    return fromRaw(silenceTexts, raw);
}
std::string_view rawValue(Event::Name name)
{
    return toRaw(nameTexts, name);
}
std::optional<Event::Name> eventNameFromRaw(std::string_view raw)
{
    return fromRaw(nameTexts, raw);
}

} // namespace ferrovel
