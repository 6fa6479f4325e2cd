#pragma once

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

namespace ferrovel {

// A JSON value as a signed 64-bit integer, only when it is a whole number that fits exactly: 1.0 and 1e3
// are floats to the parser and give nothing, and so does anything past the int64 range.
// (Any of the library's document types: ordered or not.)
template<typename Json>
std::optional<std::int64_t> exactInt64(const Json& value)
{
    if (value.is_number_unsigned()) {
        const auto u = value.template get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer())
        return value.template get<std::int64_t>();
    return std::nullopt;
}

} // namespace ferrovel
