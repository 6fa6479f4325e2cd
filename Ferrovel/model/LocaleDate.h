#pragma once

#include "core/Time.h"

#include <cstdint>
#include <string>

namespace ferrovel {

// The date line of the board: full weekday, day of the month and full month name, in the order and with
// the punctuation the locale chooses ("Thursday, 17 December" in en_GB, "Thursday, December 17" in en_US).
// An empty locale name means the user's locale. The day is the one at utcOffsetSeconds from UTC, the zone
// the rows' times are in, so the date line and the rows turn over at the same midnight.
std::string localeDateText(Ms instantMs, std::int64_t utcOffsetSeconds, const std::string& localeName = {});

} // namespace ferrovel
