/*
 * Keeps one day's counters as a small JSON record in the preferences store. load reads the record
 * back only when its day matches, roll starts fresh when the day changes, count bumps one counter
 * per finished run, and save writes the record out. Sums and increments saturate, so counters read
 * from the store cannot overflow.
 */
#include "core/DayStats.h"

#include "core/JsonIntegers.h"
#include "core/LocalTime.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace ferrovel {

namespace {

using nlohmann::json;

std::int64_t plusOne(std::int64_t n)
{
    return saturatingAdd(n, 1);
}

} // namespace

std::string DayStats::dayKey(Ms instant, std::int64_t utcOffsetSeconds)
{
    const LocalTime local = LocalTime::at(instant, utcOffsetSeconds);
    char text[48];
    std::snprintf(
        text, sizeof text, "%04lld-%02d-%02d", static_cast<long long>(local.year), local.month, local.day);
    return text;
}

std::optional<DayStats> DayStats::decode(std::string_view bytes)
{
    // With exceptions off, bad input parses to a discarded value, which then fails the object
    // test.
    const json object = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!object.is_object())
        return std::nullopt;
    const auto dayIt = object.find("day");
    if (dayIt == object.end() || !dayIt->is_string())
        return std::nullopt;
    DayStats out(dayIt->get<std::string>());
    for (auto [name, field] : {std::pair {"departed", &out.departed}, {"cancelled", &out.cancelled},
             {"stopped", &out.stopped}, {"calls", &out.calls}}) {
        const auto it = object.find(name);
        const auto value = it == object.end() ? std::nullopt : exactInt64(*it);
        // Each counter must be present, an exact integer and zero or more, or the whole record is
        // refused. Keys beyond the five are ignored.
        if (!value || *value < 0)
            return std::nullopt;
        *field = *value;
    }
    return out;
}

std::optional<std::string> DayStats::encode() const
{
    const json object {{"day", day}, {"departed", departed}, {"cancelled", cancelled}, {"stopped", stopped},
        {"calls", calls}};
    try {
        return object.dump();
    } catch (const json::exception&) {
        // A day text that is not UTF-8 cannot be written as JSON.
        return std::nullopt;
    }
}

DayStats DayStats::load(const std::string& forDay, const Preferences& from)
{
    const auto bytes = from.readData(key);
    auto stored = bytes ? decode(*bytes) : std::nullopt;
    // A record from another day is dropped, so the counts start again once the day changes, even
    // across a restart.
    if (stored && stored->day == forDay)
        return *stored;
    return DayStats(forDay);
}

void DayStats::save(Preferences& to) const
{
    // When encoding fails, nothing is written and the store keeps its previous record.
    if (const auto bytes = encode())
        to.writeData(key, *bytes);
}

void DayStats::roll(const std::string& toDay)
{
    if (toDay != day)
        *this = DayStats(toDay);
}

void DayStats::count(TrainStatus status)
{
    switch (status) {
    case TrainStatus::departed:
        departed = plusOne(departed);
        break;
    case TrainStatus::cancelled:
        cancelled = plusOne(cancelled);
        break;
    case TrainStatus::stopped:
        stopped = plusOne(stopped);
        break;
    // Other statuses, such as onTime, are not finished runs and leave the counters alone.
    default:
        break;
    }
}

std::int64_t DayStats::runs() const
{
    return saturatingAdd(saturatingAdd(departed, cancelled), stopped);
}

} // namespace ferrovel
