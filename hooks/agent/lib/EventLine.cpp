/*
 * Builds each event line by hand as one JSON object. quoted turns a text into a string literal,
 * replacing invalid UTF-8, escaping control characters and cutting at a character boundary to a
 * byte budget. format joins the event's fields, each text with a budget of its own, and writes the
 * command last so it gets only the room the others leave under maxLineBytes. That keeps every line
 * small enough for the single append write the hooks make.
 */
#include "EventLine.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace ferrovel::EventLine {

namespace {

// The three UTF-8 bytes of U+FFFD; quoted writes them in place of each byte that begins no
// well-formed sequence.
constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0 when it is not one (overlong
// forms, surrogates and code points above U+10FFFF are not well-formed).
std::size_t sequenceLength(std::string_view s)
{
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    if (c < 0x80)
        return 1;
    std::size_t n = 0;
    // lo and hi bound the second byte only. After 0xE0 it must be at least 0xA0, since lower would
    // be an overlong form of a code point below U+0800. After 0xED it must be at most 0x9F, which
    // keeps out the surrogates. After 0xF0 it must be at least 0x90, and after 0xF4 at most 0x8F,
    // so nothing lies beyond U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    // 0xC0 and 0xC1 start only overlong two-byte forms, and 0xF5 and above start nothing, so both
    // end in return 0.
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0)
            lo = 0xA0;
        if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0)
            lo = 0x90;
        if (c == 0xF4)
            hi = 0x8F;
    } else
        return 0;
    // A sequence cut off by the end of the text is not well-formed; its lead byte becomes U+FFFD.
    if (s.size() < n)
        return 0;
    // Example: E0 80 80 fails here, because 0x80 is below lo, 0xA0.
    if (b(1) < lo || b(1) > hi)
        return 0;
    for (std::size_t i = 2; i < n; ++i)
        if (b(i) < 0x80 || b(i) > 0xBF)
            return 0;
    return n;
}

void escapeInto(std::string& out, std::string_view ch)
{
    // A multi-byte sequence, the replacement included, is copied as it is, since JSON strings may
    // hold raw UTF-8.
    if (ch.size() != 1) {
        out += ch;
        return;
    }
    const char c = ch[0];
    switch (c) {
    case '"':
        out += "\\\"";
        return;
    case '\\':
        out += "\\\\";
        return;
    case '\b':
        out += "\\b";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    default:
        break;
    }
    if (static_cast<unsigned char>(c) < 0x20) {
        static constexpr char hex[] = "0123456789abcdef";
        out += "\\u00";
        out += hex[(c >> 4) & 0xF];
        out += hex[c & 0xF];
        return;
    }
    out += c;
}

// Must agree with escapeInto byte for byte, because quoted charges this size against its budget
// before it writes anything.
std::size_t escapedSize(std::string_view ch)
{
    if (ch.size() != 1)
        return ch.size();
    const char c = ch[0];
    if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t')
        return 2;
    return static_cast<unsigned char>(c) < 0x20 ? 6 : 1;
}

void field(std::string& out, std::string_view key, std::string_view literal)
{
    out += ",\"";
    out += key;
    out += "\":";
    out += literal;
}

} // namespace

std::string quoted(std::string_view text, std::size_t maxBytes)
{
    std::string out = "\"";
    // The two quotes come out of the budget first. A maxBytes of 2 or less leaves no room and
    // gives "", which is still two bytes.
    std::size_t room = maxBytes > 2 ? maxBytes - 2 : 0;
    while (!text.empty()) {
        std::size_t n = sequenceLength(text);
        const std::string_view ch = n ? text.substr(0, n) : replacement;
        const std::size_t size = escapedSize(ch);
        // Stops at the first character that does not fit, so the result is a prefix of the text.
        // Example: "a\nb" with maxBytes 5 leaves room 3; a takes 1 and the newline's escape takes
        // 2, so b stops the loop and the literal is 5 bytes.
        if (size > room)
            break;
        escapeInto(out, ch);
        room -= size;
        // An invalid byte consumes only itself, so the byte after it is examined afresh.
        text.remove_prefix(n ? n : 1);
    }
    out += '"';
    return out;
}

std::string_view nameText(Event::Name name)
{
    switch (name) {
    case Event::Name::start:
        return "start";
    case Event::Name::wait:
        return "wait";
    case Event::Name::resume:
        return "resume";
    case Event::Name::stop:
        return "stop";
    case Event::Name::end:
        return "end";
    case Event::Name::activity:
        return "activity";
    }
    return "activity";
}

std::string format(const Event& event)
{
    // Every later field begins with a comma through field, so v must open the object.
    std::string out = "{\"v\":" + std::to_string(event.v) + ",\"ts\":" + std::to_string(event.ts);
    field(out, "src", quoted(event.src, 64));
    field(out, "id", quoted(event.id, 256));
    field(out, "event", quoted(nameText(event.event), 16));
    const auto text = [&](std::string_view key, const std::optional<std::string>& value, std::size_t max) {
        if (value)
            field(out, key, quoted(*value, max));
    };
    text("kind", event.kind, 64);
    text("label", event.label, 300);
    text("folder", event.folder, 1024);
    text("note", event.note, 1200);
    text("title", event.title, 300);
    text("cause", event.cause, 64);
    if (event.exit)
        field(out, "exit", std::to_string(*event.exit));
    if (const auto& t = event.term) {
        // At most about 300 bytes: numbers, and texts cut to the reader's bounds.
        std::string term = "{";
        const auto add = [&](std::string_view key, const std::string& value) {
            if (term.size() > 1)
                term += ',';
            term += '"';
            term += key;
            term += "\":";
            term += value;
        };
        if (t->pid)
            add("pid", std::to_string(*t->pid));
        if (t->window)
            add("window", std::to_string(*t->window));
        // tmux and pane are written only as a pair; either one alone gives neither.
        if (t->tmux && t->pane) {
            add("tmux", quoted(*t->tmux, TerminalInfo::maxText));
            add("pane", quoted(*t->pane, 16));
        }
        if (t->program)
            add("program", quoted(*t->program, 66));
        field(out, "term", term + "}");
    }
    // Everything above is bounded (at most about 3.4 KB); the command takes the rest.
    if (event.cmd) {
        constexpr std::size_t keyBytes = sizeof(",\"cmd\":") - 1;
        // Example: with 500 bytes already written, used is 509 and the command's literal may take
        // 3490 bytes. The line is then 500 + 7 + 3490 + 2 = 3999 bytes. The min keeps the
        // subtraction from wrapping when used is already that large.
        const std::size_t used = out.size() + keyBytes + 2; // the closing brace and the newline
        field(out, "cmd", quoted(*event.cmd, maxLineBytes - 1 - std::min(used, maxLineBytes - 1)));
    }
    out += "}\n";
    return out;
}

} // namespace ferrovel::EventLine
