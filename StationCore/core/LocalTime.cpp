#include "core/LocalTime.h"

namespace ferrovel {

namespace {

constexpr std::int64_t daySeconds = 24 * 60 * 60;

constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

LocalTime LocalTime::at(Ms instant, std::int64_t utcOffsetSeconds)
{
    // Offsets are bounded by a day in every real zone; reducing first keeps the sum in range.
    const std::int64_t local = floorDiv(instant, 1000) + utcOffsetSeconds % daySeconds;
    const std::int64_t days = floorDiv(local, daySeconds);
    const std::int64_t secondOfDay = local - days * daySeconds;

    // Days since 1970-01-01 to a civil date, counted in 400-year eras of 146097 days that begin on
    // 1 March, so the leap day falls at the end of each year of the era.
    const std::int64_t z = days + 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153; // 0 is March
    const auto month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);

    LocalTime out;
    out.year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    out.month = month;
    out.day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    out.hour = static_cast<int>(secondOfDay / 3600);
    out.minute = static_cast<int>(secondOfDay % 3600 / 60);
    out.second = static_cast<int>(secondOfDay % 60);
    return out;
}

} // namespace ferrovel
