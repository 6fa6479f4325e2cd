#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ferrovel::ShellQuote {

// `s` as one single-quoted shell word: 'it'\''s' for it's. Safe for any bytes but NUL.
std::string quote(std::string_view s);

// Reads back one word exactly as quote() writes it, starting at `pos`, and moves `pos` past it. Nothing
// when the text there is not such a word. Lines the setup writes into the user's files are recognised
// by reading their words back and writing the line again: only a line that comes out identical is ours.
std::optional<std::string> unquote(std::string_view text, std::size_t& pos);

// The same for fish, whose single quotes take \' and \\ as escapes (and leave any other backslash as it
// is): 'it\'s' for it's, 'a\\b' for a\b.
std::string quoteFish(std::string_view s);
std::optional<std::string> unquoteFish(std::string_view text, std::size_t& pos);

} // namespace ferrovel::ShellQuote
