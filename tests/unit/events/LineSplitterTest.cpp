#include "core/LineSplitter.h"

#include "core/Event.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>

using ferrovel::Event;
using ferrovel::LineSplitter;
using testing::ElementsAre;
using testing::IsEmpty;

TEST(LineSplitter, JoinsALineSplitAcrossPushes)
{
    LineSplitter s;
    EXPECT_THAT(s.push(R"({"v":1,"ts":)"), IsEmpty());
    EXPECT_THAT(s.push("2}\nnext"), ElementsAre(R"({"v":1,"ts":2})"));
    EXPECT_THAT(s.push("-part"), IsEmpty());
    EXPECT_THAT(s.push("\n"), ElementsAre("next-part"));
    EXPECT_EQ(s.bufferedBytes(), 0u);
}

TEST(LineSplitter, SkipsEmptyLinesAndKeepsOrder)
{
    LineSplitter s;
    EXPECT_THAT(s.push("a\n\nb\n"), ElementsAre("a", "b"));
    EXPECT_THAT(s.push("\n\n\nc\nd\ne"), ElementsAre("c", "d"));
    EXPECT_THAT(s.push("\n"), ElementsAre("e"));
}

TEST(LineSplitter, KeepsCarriageReturnAndTheLineStillParses)
{
    LineSplitter s;
    const auto lines = s.push("{\"v\":1,\"ts\":1,\"src\":\"shell\",\"id\":\"i\",\"event\":\"end\"}\r\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].back(), '\r');
    EXPECT_TRUE(Event::parse(lines[0]));
}

TEST(LineSplitter, DropsAPartialLineOverTheCeiling)
{
    const std::size_t max = LineSplitter::maxPartialBytes;

    LineSplitter atCeiling;
    EXPECT_THAT(atCeiling.push(std::string(max, 'x')), IsEmpty());
    EXPECT_EQ(atCeiling.bufferedBytes(), max);

    LineSplitter over;
    EXPECT_THAT(over.push(std::string(max, 'x')), IsEmpty());
    EXPECT_THAT(over.push("y"), IsEmpty());
    EXPECT_EQ(over.bufferedBytes(), 0u);
    // The rest of the dropped line goes too, across pushes; the next whole line comes out.
    EXPECT_THAT(over.push("more of it"), IsEmpty());
    EXPECT_THAT(over.push("tail\nok\n"), ElementsAre("ok"));
    EXPECT_EQ(over.bufferedBytes(), 0u);

    // A megabyte of junk that ends in a valid event: that tail is not an event; the next line is.
    const std::string event = R"({"v":1,"ts":5,"src":"shell","id":"s-1","event":"start","cmd":"ls"})";
    LineSplitter leak;
    std::vector<std::string> got = leak.push(std::string(1u << 20, 'x'));
    EXPECT_THAT(got, IsEmpty());
    got = leak.push(event + "\n" + event + "\n");
    EXPECT_THAT(got, ElementsAre(event));
    LineSplitter split;
    EXPECT_THAT(split.push(std::string(max + 1, 'x')), IsEmpty());
    EXPECT_THAT(split.push(event.substr(0, 30)), IsEmpty());
    EXPECT_THAT(split.push(event.substr(30) + "\n" + event + "\n"), ElementsAre(event));

    // Only the tail counts: long complete lines in the same chunk do not trip the ceiling.
    LineSplitter longLine;
    const auto lines = longLine.push(std::string(max + 10, 'z') + "\nrest");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), max + 10);
    EXPECT_EQ(longLine.bufferedBytes(), 4u);
}

TEST(LineSplitter, ResetForgetsThePartialLine)
{
    LineSplitter s;
    s.push("half a li");
    s.reset();
    EXPECT_THAT(s.push("ne\nwhole\n"), ElementsAre("ne", "whole"));
    // Also a line being skipped after the ceiling: a reset starts at a line's start.
    s.push(std::string(LineSplitter::maxPartialBytes + 1, 'x'));
    s.reset();
    EXPECT_THAT(s.push("fresh\n"), ElementsAre("fresh"));
}

TEST(LineSplitter, ByteByByteFeedGivesTheSameLines)
{
    const std::string input = "one\r\n\ntwo\nthree\n\nfour";
    LineSplitter whole;
    LineSplitter bytes;
    std::vector<std::string> got;
    for (char c : input) {
        for (auto& line : bytes.push(std::string_view(&c, 1)))
            got.push_back(line);
    }
    EXPECT_EQ(got, whole.push(input));
    EXPECT_THAT(got, ElementsAre("one\r", "two", "three"));
}

// The lines as one text, each ended by a line feed, are the same lines, whether fed whole or in pieces:
// with blank lines among them, without (copied whole), and with a line left over the ceiling.
TEST(LineSplitter, LinesAsOneTextAreTheSameLines)
{
    const std::string blanks = "one\r\n\ntwo\nthree\n\nfour\n\nfive\nsix";
    const std::string plain = "one\ntwo\nthree\nfour\nfive\nsix";
    static_assert(LineSplitter::maxPartialBytes < (std::size_t {1} << 20));
    const std::string overCeiling
        = "one\n" + std::string((std::size_t {1} << 20) + 100, 'x') + "\ntwo\nthree";
    const struct
    {
        const std::string& input;
        std::vector<std::size_t> pieces;
        std::string text;
        std::size_t buffered;
    } cases[] = {
        {blanks, {blanks.size(), 7, 1}, "one\r\ntwo\nthree\nfour\nfive\n", 3},
        {plain, {plain.size(), 7, 1}, "one\ntwo\nthree\nfour\nfive\n", 3},
        {"\none\ntwo\n", {10, 1}, "one\ntwo\n", 0},
        // In pieces of 512 KiB the long line is still unended past the ceiling: it goes, with its rest.
        {overCeiling, {std::size_t {1} << 19}, "one\ntwo\n", 5},
    };
    for (const auto& c : cases) {
        for (const std::size_t piece : c.pieces) {
            SCOPED_TRACE(c.input.substr(0, 12) + " in pieces of " + std::to_string(piece));
            LineSplitter asLines;
            LineSplitter asText;
            std::string expected;
            std::string text;
            for (std::size_t at = 0; at < c.input.size(); at += piece) {
                const std::string_view chunk = std::string_view(c.input).substr(at, piece);
                for (const std::string& line : asLines.push(chunk))
                    expected += line + "\n";
                asText.push(chunk, text);
            }
            EXPECT_EQ(text, expected);
            EXPECT_EQ(text, c.text);
            EXPECT_EQ(asText.bufferedBytes(), c.buffered);
        }
    }
}
