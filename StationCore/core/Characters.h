#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ferrovel {

// User-perceived characters of UTF-8 text, close enough for cutting display texts: a code point together
// with the combining marks, variation selectors, emoji modifiers and zero-width-joined code points that
// follow it, a pair of regional indicators, or CR LF. Bytes that are not valid UTF-8 count one each, so
// any input can be cut without splitting a sequence.
namespace Characters {

std::vector<std::string_view> split(std::string_view text);
// The first n characters of text (all of it when it has fewer).
std::string_view prefix(std::string_view text, std::size_t n);

// Case tests and mapping of a character by its first code point, for the Latin, Greek and Cyrillic
// letters that have simple one-to-one case pairs; other characters are neither and map to themselves.
bool isLowercase(std::string_view character);
std::string lowercased(std::string_view character);

// Removes white space and line breaks, ASCII and Unicode, from both ends.
std::string_view trimmed(std::string_view text);

} // namespace Characters

} // namespace ferrovel
