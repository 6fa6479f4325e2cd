#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ferrovel {

// A whole text read as a signed 64-bit decimal: one optional leading "+" or "-", then one or more ASCII
// digits, nothing else, and within range. Anything else (empty, a lone sign, spaces, overflow) is nothing.
std::optional<std::int64_t> readDecimalInt64(std::string_view text);

} // namespace ferrovel
