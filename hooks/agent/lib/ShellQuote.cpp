/*
 * Writes single-quoted words for POSIX shells and for fish, and reads them back, so the setup can
 * both write a line and later tell whether a line in a user's file is exactly one it wrote.
 */
#include "ShellQuote.h"

namespace ferrovel::ShellQuote {

std::string quote(std::string_view s)
{
    std::string out = "'";
    for (const char c : s) {
        // A quote cannot appear inside single quotes, so this closes the word, adds an escaped
        // quote and opens a new word.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::optional<std::string> unquote(std::string_view text, std::size_t& pos)
{
    constexpr std::string_view escapedQuote = "\\''";
    std::size_t at = pos;
    if (at >= text.size() || text[at] != '\'')
        return std::nullopt;
    std::string out;
    while (true) {
        const auto close = text.find('\'', at + 1);
        if (close == std::string_view::npos)
            return std::nullopt;
        out.append(text.substr(at + 1, close - at - 1));
        at = close + 1;
        // For 'it'\''s', the first piece "it" ends at the quote before \''. That run adds one
        // quote, and the next piece starts at the run's last quote and reads "s". Nothing follows,
        // so pos lands after the final quote.
        if (text.substr(at, escapedQuote.size()) != escapedQuote)
            break;
        out += '\'';
        at += escapedQuote.size() - 1; // the last quote opens the next piece
    }
    pos = at;
    return out;
}

std::string quoteFish(std::string_view s)
{
    std::string out = "'";
    for (const char c : s) {
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "'";
}

std::optional<std::string> unquoteFish(std::string_view text, std::size_t& pos)
{
    if (pos >= text.size() || text[pos] != '\'')
        return std::nullopt;
    std::string out;
    for (std::size_t at = pos + 1; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '\'') {
            pos = at + 1;
            return out;
        }
        // Only the escapes quoteFish() writes: a lone backslash would read back the same in fish, but
        // no line the setup writes holds one.
        if (c == '\\') {
            // Any other backslash, or one at the very end of the text, is not something
            // quoteFish() writes, so the word is refused.
            if (at + 1 >= text.size() || (text[at + 1] != '\'' && text[at + 1] != '\\'))
                return std::nullopt;
            ++at;
        }
        out += text[at];
    }
    return std::nullopt;
}

} // namespace ferrovel::ShellQuote
