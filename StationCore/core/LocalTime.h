#pragma once

#include "core/Time.h"

#include <cstdint>
#include <functional>

namespace ferrovel {

// The offset of the user's time zone from UTC at an instant, in seconds; summer time changes it during
// the year. The pure code never looks a zone up: the caller hands in the offset, or this function where
// several instants need one, so that every local time of the system comes from the one zone it chose.
using UtcOffset = std::function<std::int64_t(Ms instant)>;

// The calendar date and time of day of an instant at a UTC offset, in the proleptic Gregorian calendar.
// Defined for every instant: far from the present the year simply grows large.
struct LocalTime
{
    std::int64_t year = 1970;
    int month = 1; // 1 ... 12
    int day = 1; // 1 ... 31
    int hour = 0;
    int minute = 0;
    int second = 0;

    static LocalTime at(Ms instant, std::int64_t utcOffsetSeconds);

    bool operator==(const LocalTime&) const = default;
};

} // namespace ferrovel
