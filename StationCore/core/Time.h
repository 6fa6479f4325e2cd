#pragma once

#include <cstdint>
#include <limits>

namespace ferrovel {

// Every time in the engine and the voice: signed milliseconds since the Unix epoch, or a duration in
// milliseconds. Names of durations end in Ms.
using Ms = std::int64_t;

// Event times come from outside, so differences between them must never overflow. These saturate at the
// ends of the range instead.
constexpr Ms saturatingSub(Ms a, Ms b) noexcept
{
    Ms out = 0;
    if (__builtin_sub_overflow(a, b, &out))
        return b < 0 ? std::numeric_limits<Ms>::max() : std::numeric_limits<Ms>::min();
    return out;
}

constexpr Ms saturatingAdd(Ms a, Ms b) noexcept
{
    Ms out = 0;
    if (__builtin_add_overflow(a, b, &out))
        return b > 0 ? std::numeric_limits<Ms>::max() : std::numeric_limits<Ms>::min();
    return out;
}

constexpr Ms saturatingMul(Ms a, Ms b) noexcept
{
    Ms out = 0;
    if (__builtin_mul_overflow(a, b, &out))
        return (a < 0) != (b < 0) ? std::numeric_limits<Ms>::min() : std::numeric_limits<Ms>::max();
    return out;
}

} // namespace ferrovel
