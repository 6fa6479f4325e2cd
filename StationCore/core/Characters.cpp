/*
 * Decodes UTF-8 one code point at a time and groups code points into characters by a few fixed
 * rules; split, prefix and trimmed all rest on these. The case helpers look only at the first code
 * point and shift it by a fixed offset. Every public function accepts any bytes, because a
 * malformed byte decodes as a one-byte invalid value instead of stopping the walk.
 */
#include "core/Characters.h"

namespace ferrovel::Characters {

namespace {

constexpr char32_t invalid = 0xFFFFFFFF;

struct Decoded
{
    char32_t cp;
    std::size_t length;
};

// Decodes one code point at the front of text; a malformed or truncated sequence yields one invalid byte.
Decoded decode(std::string_view text)
{
    const auto b0 = static_cast<unsigned char>(text[0]);
    if (b0 < 0x80)
        return {b0, 1};
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        // Non-ASCII bytes below 0xC2 and bytes above 0xF4 start no sequence here.
        return {invalid, 1};
    }
    if (text.size() < length)
        return {invalid, 1};
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b & 0xC0) != 0x80)
            return {invalid, 1};
        // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms such as E0 80 80, which decodes to 0, below the 0x800 minimum. Values
    // past 0x10FFFF and the surrogate range are rejected too.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return {invalid, 1};
    return {cp, length};
}

bool extendsPrevious(char32_t cp)
{
    return (cp >= 0x0300 && cp <= 0x036F) // combining diacritical marks
        || (cp >= 0x1AB0 && cp <= 0x1AFF) || (cp >= 0x1DC0 && cp <= 0x1DFF) || (cp >= 0x20D0 && cp <= 0x20FF)
        || (cp >= 0xFE20 && cp <= 0xFE2F) || (cp >= 0xFE00 && cp <= 0xFE0F) // variation selectors
        || (cp >= 0x1F3FB && cp <= 0x1F3FF) // skin-tone modifiers
        || (cp >= 0xE0020 && cp <= 0xE007F) // emoji tag sequences
        || (cp >= 0xE0100 && cp <= 0xE01EF) || cp == 0x200D;
}

bool isRegionalIndicator(char32_t cp)
{
    return cp >= 0x1F1E6 && cp <= 0x1F1FF;
}

char32_t lowerOf(char32_t cp)
{
    // Each block maps by a fixed offset, for example 'A' (0x41) to 'a' (0x61); code points left
    // out of a range map to themselves.
    if (cp >= 'A' && cp <= 'Z')
        return cp + 0x20;
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7)
        return cp + 0x20;
    if (cp >= 0x391 && cp <= 0x3AB && cp != 0x3A2)
        return cp + 0x20;
    if (cp >= 0x410 && cp <= 0x42F)
        return cp + 0x20;
    if (cp >= 0x400 && cp <= 0x40F)
        return cp + 0x50;
    return cp;
}

void encode(char32_t cp, std::string& out)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isSpace(char32_t cp)
{
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680
        || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F
        || cp == 0x3000;
}

// Length in bytes of the character at the front of text (text is not empty).
std::size_t characterLength(std::string_view text)
{
    Decoded first = decode(text);
    std::size_t pos = first.length;
    // CR followed by LF is one character, and nothing else attaches to a CR.
    if (first.cp == '\r') {
        if (pos < text.size() && text[pos] == '\n')
            ++pos;
        return pos;
    }
    bool pairedFlag = false;
    bool joined = false;
    while (pos < text.size()) {
        const Decoded next = decode(text.substr(pos));
        // An invalid byte never extends the previous character; it becomes a character of its own.
        if (next.cp == invalid)
            break;
        // The code point after a joiner is taken whatever it is, so a joined sequence stays whole.
        // For example, e followed by U+0301 is 1 + 2 = 3 bytes.
        if (joined || extendsPrevious(next.cp)) {
            joined = next.cp == 0x200D;
            pos += next.length;
        } else if (!pairedFlag && isRegionalIndicator(first.cp) && isRegionalIndicator(next.cp)) {
            pairedFlag = true;
            pos += next.length;
        } else {
            break;
        }
    }
    return pos;
}

} // namespace

std::vector<std::string_view> split(std::string_view text)
{
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t n = characterLength(text);
        out.push_back(text.substr(0, n));
        text.remove_prefix(n);
    }
    return out;
}

std::string_view prefix(std::string_view text, std::size_t n)
{
    std::size_t pos = 0;
    // Stops when the text runs out, so an n past the character count returns all of it; an n of
    // zero returns an empty view.
    for (std::size_t i = 0; i < n && pos < text.size(); ++i)
        pos += characterLength(text.substr(pos));
    return text.substr(0, pos);
}

bool isLowercase(std::string_view character)
{
    if (character.empty())
        return false;
    // Only the first code point is tested, so a letter followed by a combining mark counts as that
    // letter.
    const char32_t cp = decode(character).cp;
    if (cp >= 'a' && cp <= 'z')
        return true;
    if ((cp >= 0xDF && cp <= 0xFF && cp != 0xF7) || (cp >= 0x3AC && cp <= 0x3CE)
        || (cp >= 0x430 && cp <= 0x45F))
        return true;
    return false;
}

std::string lowercased(std::string_view character)
{
    if (character.empty())
        return {};
    const Decoded first = decode(character);
    // An invalid first byte comes back as it was. Otherwise everything after the first code point,
    // marks included, is appended unmapped.
    if (first.cp == invalid)
        return std::string(character);
    std::string out;
    encode(lowerOf(first.cp), out);
    out.append(character.substr(first.length));
    return out;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty()) {
        const Decoded d = decode(text);
        if (d.cp == invalid || !isSpace(d.cp))
            break;
        text.remove_prefix(d.length);
    }
    // From the back: step over continuation bytes to the start of the last code point.
    while (!text.empty()) {
        // Steps back at most three bytes, the longest run of continuation bytes a valid sequence
        // has.
        std::size_t start = text.size() - 1;
        while (
            start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        const Decoded d = decode(text.substr(start));
        // A stray continuation byte decodes as invalid or ends short of the tail, and either stops
        // the trim. A trailing U+3000 (E3 80 80) is three bytes and is removed.
        if (d.cp == invalid || start + d.length != text.size() || !isSpace(d.cp))
            break;
        text.remove_suffix(d.length);
    }
    return text;
}

} // namespace ferrovel::Characters
