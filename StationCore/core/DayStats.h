#pragma once

#include "core/Preferences.h"
#include "core/Time.h"
#include "core/TrainStatus.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ferrovel {

// Today's counters of finished runs and spoken calls, kept in the preferences store so that they survive a
// restart within the same day.
struct DayStats
{
    static constexpr const char* key = "stats.today";

    std::string day;
    std::int64_t departed = 0;
    std::int64_t cancelled = 0;
    std::int64_t stopped = 0;
    std::int64_t calls = 0;

    DayStats() = default;
    explicit DayStats(std::string forDay)
        : day(std::move(forDay))
    {
    }

    // "YYYY-MM-DD" of an instant at the user's UTC offset.
    static std::string dayKey(Ms instant, std::int64_t utcOffsetSeconds);

    // The stored record when it is readable and belongs to day; a fresh record for day otherwise.
    static DayStats load(const std::string& day, const Preferences& from);
    void save(Preferences& to) const;

    // The stored form: a JSON object with all five keys. Decoding gives nothing for anything else, including
    // negative counters, which no run of the program writes.
    static std::optional<DayStats> decode(std::string_view bytes);
    std::optional<std::string> encode() const;

    void roll(const std::string& toDay);
    void count(TrainStatus status);

    // Counters read back from the store can be anything, so sums saturate rather than overflow.
    std::int64_t runs() const;
    bool isEmpty() const { return runs() == 0 && calls == 0; }

    bool operator==(const DayStats&) const = default;
};

} // namespace ferrovel
