#pragma once

#include "core/Time.h"

#include <string>

namespace ferrovel {

// The date line of the board: full weekday, day of the month and full month name, in the order and with
// the punctuation the locale chooses ("Thursday, 17 December" in en_GB, "Thursday, December 17" in en_US).
// An empty locale name means the user's locale; the time zone is the user's.
std::string localeDateText(Ms instantMs, const std::string& localeName = {});

} // namespace ferrovel
