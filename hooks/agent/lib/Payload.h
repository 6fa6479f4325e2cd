#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

namespace ferrovel::Payload {

// Containers nested deeper than this are kept as null. Every field the hook reads sits within three
// levels; the bound keeps a hostile payload from costing more than the parse itself, and from reaching
// any recursive walk over the document (copy, compare, print) with a depth that overflows the stack.
constexpr std::size_t maxDepth = 64;

// The hook payload in `bytes`. A complete payload is parsed strictly: anything but one JSON value gives
// null. A payload that was cut short because it exceeded the read limit (`truncated`) gives every value
// that was complete before the cut, so that a huge tool input cannot hide the event it belongs to.
nlohmann::json parse(std::string_view bytes, bool truncated);

} // namespace ferrovel::Payload
