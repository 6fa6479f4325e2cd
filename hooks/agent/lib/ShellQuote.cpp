#include "ShellQuote.h"

namespace ferrovel::ShellQuote {

std::string quote(std::string_view s)
{
    std::string out = "'";
    for (const char c : s) {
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
        if (text.substr(at, escapedQuote.size()) != escapedQuote)
            break;
        out += '\'';
        at += escapedQuote.size() - 1; // the last quote opens the next piece
    }
    pos = at;
    return out;
}

} // namespace ferrovel::ShellQuote
