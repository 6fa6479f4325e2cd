#pragma once

#include "core/Time.h"

#include <chrono>
#include <cstdint>

namespace ferrovel::testing {

// The UTC offset of Europe/Berlin at an instant, computed here rather than read from the process's zone,
// so the tests mean the same wherever they run: +1 h, and +2 h in summer time from the last Sunday of
// March to the last Sunday of October, 01:00 UTC both (the rule since 1996, which covers every instant the
// tests use; before 1980 Germany kept no summer time).
inline std::int64_t berlinOffsetSeconds(Ms instant)
{
    using namespace std::chrono;
    const auto moment = sys_time<milliseconds>(milliseconds(instant));
    const year_month_day date(floor<days>(moment));
    const int y = static_cast<int>(date.year());
    if (y < 1980 || y > 9999)
        return 3600;
    const auto summerStart = sys_days(year(y) / March / Sunday[last]) + hours(1);
    const auto summerEnd = sys_days(year(y) / October / Sunday[last]) + hours(1);
    return moment >= summerStart && moment < summerEnd ? 7200 : 3600;
}

} // namespace ferrovel::testing
