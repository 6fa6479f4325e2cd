#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace ferrovel::Payload {

// The hook payload in `bytes`. A complete payload is parsed strictly: anything but one JSON value gives
// null. A payload that was cut short because it exceeded the read limit (`truncated`) gives every value
// that was complete before the cut, so that a huge tool input cannot hide the event it belongs to.
nlohmann::json parse(std::string_view bytes, bool truncated);

} // namespace ferrovel::Payload
