#pragma once

#include "core/Event.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace ferrovel::EventLine {

// Every line a hook writes stays below this many bytes, newline included: one write(2) of a line this
// small reaches an O_APPEND file whole, so lines of concurrent writers never mix.
constexpr std::size_t maxLineBytes = 4000;

// The JSON string literal (quotes included) of `text`: invalid UTF-8 becomes U+FFFD, control characters
// are escaped, and the text is cut at a character boundary so that the literal takes at most `maxBytes`
// bytes (never fewer than the two quotes).
std::string quoted(std::string_view text, std::size_t maxBytes);

// The event as one JSON object on one line, ending in a newline, shorter than maxLineBytes. Long texts
// are cut; the command line gets whatever room the other fields leave.
std::string format(const Event& event);

// The text of an event name as the events file spells it.
std::string_view nameText(Event::Name name);

} // namespace ferrovel::EventLine
