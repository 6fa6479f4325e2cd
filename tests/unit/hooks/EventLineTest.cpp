/*
 * Checks that EventLine::format turns an Event into one newline-terminated line that Event::parse
 * reads back. It covers exact round trips of awkward text, replacement of invalid UTF-8, cutting
 * of long fields, and the byte budget of EventLine::quoted. Each test builds an event with
 * shellStart, formats it, and passes the line to reparsed. reparsed checks the line's shape and
 * then parses everything except the final newline.
 */
#include "EventLine.h"

#include <gtest/gtest.h>

using namespace ferrovel;

namespace {

// The fixed ts, src and id keep every case alike, so only the command and folder vary; tests that
// don't care about the folder get the plain default.
Event shellStart(std::string cmd, std::string folder = "/home/me/src")
{
    Event e;
    e.ts = 1700000000123;
    e.src = "shell";
    e.id = "zsh-42-1700000000000-7";
    e.event = Event::Name::start;
    e.cmd = std::move(cmd);
    e.folder = std::move(folder);
    return e;
}

// A line is well formed when it is one line, under the limit, and the app's parser takes it.
std::optional<Event> reparsed(const std::string& line)
{
    // The shape checks run before parsing, so a bad line fails with a reason and not only an empty
    // result; the newline is cut off because the parser is given the line without it.
    EXPECT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\n');
    // find returns the first newline, which equals size()-1 only when the final newline is the
    // only one, so newlines inside fields must have been escaped.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line only";
    EXPECT_LT(line.size(), EventLine::maxLineBytes);
    return Event::parse(std::string_view(line).substr(0, line.size() - 1));
}

} // namespace

TEST(EventLine, TextsSurviveTheRoundTripExactly)
{
    // A complete event line is embedded in a command between newlines; if those newlines reached
    // the line raw, the text after them would read as a second event.
    const std::string fake = R"({"v":1,"ts":1,"src":"shell","id":"x","event":"stop","exit":0})";
    const std::vector<std::string> texts = {
        "make -j8",
        R"(echo "it's \"quoted\"" \\ back\slash)",
        "printf 'a\tb'",
        "echo one\necho two\r\n",
        std::string("nul\0byte", 8),
        "bell \a escape \x1b[0m delete \x7f form \f back \b",
        "h\xC3\xA9llo \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x9A\x82",
        "echo '\n" + fake + "\n'",
        "",
    };
    // The folder also holds a quote and a trailing newline, and note repeats the text, so escaping
    // is checked in several fields of the same line; the empty text must come back equal as an
    // empty field.
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        Event e = shellStart(text, "/tmp/dir with \"quotes\"\n");
        e.note = text;
        const auto back = reparsed(EventLine::format(e));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, e);
    }
}

TEST(EventLine, InvalidUtf8BecomesReplacementCharacters)
{
    // The expectations show how many replacements each bad input gets: one for a lone bad byte,
    // two for a sequence cut after two bytes, two for the overlong pair and three for the encoded
    // surrogate, so each rejected byte is replaced on its own.
    const std::string fffd = "\xEF\xBF\xBD";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\xFF"
         "b",
            "a" + fffd + "b"},
        {"cut \xE6\x97", "cut " + fffd + fffd},
        {"lone \x80 byte", "lone " + fffd + " byte"},
        {"overlong \xC0\xAF", "overlong " + fffd + fffd},
        {"surrogate \xED\xA0\x80", "surrogate " + fffd + fffd + fffd},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        const auto back = reparsed(EventLine::format(shellStart(in)));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->cmd, out);
    }
}

TEST(EventLine, LongTextsAreCutAtACharacterBoundaryBelowTheLimit)
{
    // Quote and control-byte texts grow when escaped, so they use up the budget faster than their
    // raw length; the last text starts one byte off, so a cut counted in fixed four-byte steps
    // would land inside a character.
    const std::vector<std::string> longTexts = {
        std::string(10000, 'x'),
        std::string(10000, '"'),
        std::string(5000, '\x01'),
        [] {
            std::string s;
            for (int i = 0; i < 3000; ++i)
                s += "\xE6\x97\xA5"; // three bytes a character
            return s;
        }(),
        [] {
            std::string s = "a";
            for (int i = 0; i < 2000; ++i)
                s += "\xF0\x9F\x9A\x82"; // four bytes a character, one byte out of step
            return s;
        }(),
    };
    for (const auto& text : longTexts) {
        Event e = shellStart(text, std::string(5000, '/'));
        e.note = text;
        e.title = text;
        e.label = text;
        const auto back = reparsed(EventLine::format(e));
        ASSERT_TRUE(back);
        // starts_with proves that cutting only drops the tail and never changes the bytes kept; a
        // non-empty note shows that the other long fields do not crowd it out entirely, and the
        // folder is held to 1024 bytes.
        ASSERT_TRUE(back->cmd && back->note && back->folder);
        EXPECT_TRUE(text.starts_with(*back->cmd));
        EXPECT_TRUE(text.starts_with(*back->note));
        EXPECT_FALSE(back->note->empty());
        EXPECT_LE(back->folder->size(), 1024u);
    }
}

TEST(EventLine, QuotedKeepsWithinItsBudget)
{
    // The budget includes both quotes. With 5 bytes, "abcd" keeps three characters. An escaped
    // quote costs two bytes, so a, backslash and quote fill it exactly. The escape for \x01 is
    // longer than the four bytes left after a in 7, so it is dropped whole. Two two-byte
    // characters would need 6 bytes, so only one is kept.
    EXPECT_EQ(EventLine::quoted("abc", 5), "\"abc\"");
    EXPECT_EQ(EventLine::quoted("abcd", 5), "\"abc\"");
    EXPECT_EQ(EventLine::quoted("a\"b", 5), "\"a\\\"\"");
    EXPECT_EQ(EventLine::quoted("a\x01", 7), "\"a\"") << "an escape is never split";
    EXPECT_EQ(EventLine::quoted("\xC3\xA9\xC3\xA9", 5), "\"\xC3\xA9\"") << "a character is never split";
}
