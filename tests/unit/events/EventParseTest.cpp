/*
 * Checks how Event::parse turns one JSON line into an Event and how Event::trustedTime screens
 * timestamps. parse returns an empty result for any line it refuses, so the tests assert that a
 * result exists before comparing its fields. shellStart supplies a valid shell start line, and a
 * test can splice extra members in before its closing brace. The terminal object is checked on its
 * own, because a bad one is dropped while the rest of the line is kept.
 */
#include "core/Event.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using ferrovel::Event;
using ferrovel::Ms;

namespace {

// extra must begin with a comma, because it is appended straight after the cmd member.
std::string shellStart(const std::string& extra = {})
{
    return R"({"v":1,"ts":1700000000123,"src":"shell","id":"s-1","event":"start","cmd":"make")" + extra + "}";
}

} // namespace

TEST(EventParse, MinimalShellLineLeavesOptionalFieldsAbsent)
{
    const auto e = Event::parse(shellStart());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->v, 1);
    EXPECT_EQ(e->ts, 1'700'000'000'123);
    EXPECT_EQ(e->src, "shell");
    EXPECT_EQ(e->id, "s-1");
    EXPECT_EQ(e->event, Event::Name::start);
    EXPECT_EQ(e->cmd, "make");
    // Each optional field stays absent when its key is missing.
    EXPECT_FALSE(e->kind || e->label || e->folder || e->exit || e->note || e->title || e->cause);
}

TEST(EventParse, ReadsEveryField)
{
    const auto e = Event::parse(
        R"({"v":1,"ts":-5,"src":"claude","id":"a","event":"stop","kind":"agent","label":"L","folder":"/x/y",)"
        R"("cmd":"c","exit":-9223372036854775808,"note":"n","title":"t","cause":"background"})");
    ASSERT_TRUE(e);
    Event want;
    want.ts = -5;
    want.src = "claude";
    want.id = "a";
    want.event = Event::Name::stop;
    want.kind = "agent";
    want.label = "L";
    want.folder = "/x/y";
    want.cmd = "c";
    want.exit = INT64_MIN;
    want.note = "n";
    want.title = "t";
    want.cause = "background";
    EXPECT_EQ(*e, want);
}

TEST(EventParse, AcceptsEveryEventName)
{
    for (auto [text, name] : {std::pair {"start", Event::Name::start}, {"wait", Event::Name::wait},
             {"resume", Event::Name::resume}, {"stop", Event::Name::stop}, {"end", Event::Name::end},
             {"activity", Event::Name::activity}}) {
        const auto e
            = Event::parse(R"({"v":1,"ts":0,"src":"s","id":"i","event":")" + std::string(text) + "\"}");
        ASSERT_TRUE(e) << text;
        EXPECT_EQ(e->event, name);
    }
}

TEST(EventParse, ToleratesNullOptionalsExtraKeysAndCarriageReturn)
{
    // A null optional reads as absent rather than causing the line to be rejected.
    const auto withNull = Event::parse(shellStart(R"(,"exit":null,"note":null)"));
    ASSERT_TRUE(withNull);
    EXPECT_FALSE(withNull->exit);
    EXPECT_FALSE(withNull->note);

    // Unknown keys are skipped whatever their shape, nested objects and arrays included.
    const auto withExtra = Event::parse(shellStart(R"(,"pid":42,"env":{"a":[1,2]},"exit":3)"));
    ASSERT_TRUE(withExtra);
    EXPECT_EQ(withExtra->exit, 3);

    // A repeated key counts with its last value, as in any JSON object.
    const auto repeated = Event::parse(shellStart(R"(,"v":1,"exit":"x","exit":[1],"exit":4)"));
    ASSERT_TRUE(repeated);
    EXPECT_EQ(repeated->exit, 4);
    // Only the last value is type-checked: earlier bad values are forgotten, but a bad last value
    // rejects the line even when an earlier one was valid.
    EXPECT_FALSE(Event::parse(shellStart(R"(,"exit":4,"exit":"x")")));

    // A trailing carriage return and surrounding whitespace are tolerated.
    EXPECT_TRUE(Event::parse(shellStart() + "\r"));
    EXPECT_TRUE(Event::parse("  " + shellStart() + " \t"));
}

TEST(EventParse, RejectsLinesThatAreNotAcceptableEvents)
{
    const std::string base = R"("ts":1,"src":"shell","id":"i","event":"start")";
    // A line is refused unless it holds exactly one JSON object and is valid UTF-8. v must be the
    // integer 1 and ts an integer within int64. src and id must be strings, and event must match
    // one of the six lower-case names exactly. Each optional field must have its right type or be
    // null.
    const struct
    {
        const char* why;
        std::string line;
    } cases[] = {
        {"empty", ""},
        {"not JSON", "hello"},
        {"truncated", shellStart().substr(0, 30)},
        {"two values", shellStart() + shellStart()},
        {"array", "[" + shellStart() + "]"},
        {"string", R"("start")"},
        {"version 2", R"({"v":2,)" + base + "}"},
        {"version 0", R"({"v":0,)" + base + "}"},
        {"version missing", "{" + base + "}"},
        {"version null", R"({"v":null,)" + base + "}"},
        {"version as string", R"({"v":"1",)" + base + "}"},
        {"version as float", R"({"v":1.0,)" + base + "}"},
        {"version as bool", R"({"v":true,)" + base + "}"},
        {"ts missing", R"({"v":1,"src":"shell","id":"i","event":"start"})"},
        {"ts fractional", R"({"v":1,"ts":1.5,"src":"shell","id":"i","event":"start"})"},
        {"ts past int64", R"({"v":1,"ts":9223372036854775808,"src":"shell","id":"i","event":"start"})"},
        {"ts past uint64", R"({"v":1,"ts":18446744073709551616,"src":"shell","id":"i","event":"start"})"},
        {"src missing", R"({"v":1,"ts":1,"id":"i","event":"start"})"},
        {"id as number", R"({"v":1,"ts":1,"src":"shell","id":7,"event":"start"})"},
        {"id null", R"({"v":1,"ts":1,"src":"shell","id":null,"event":"start"})"},
        {"event missing", R"({"v":1,"ts":1,"src":"shell","id":"i"})"},
        {"event in other case", R"({"v":1,"ts":1,"src":"shell","id":"i","event":"Start"})"},
        {"event unknown", R"({"v":1,"ts":1,"src":"shell","id":"i","event":"launch"})"},
        {"exit as string", shellStart(R"(,"exit":"0")")},
        {"exit fractional", shellStart(R"(,"exit":0.5)")},
        {"note as number", shellStart(R"(,"note":1)")},
        {"label as object", shellStart(R"(,"label":{})")},
        {"cause as bool", shellStart(R"(,"cause":false)")},
        {"invalid UTF-8", shellStart(",\"note\":\"\xff\"")},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(Event::parse(c.line)) << c.why;
}

TEST(EventParse, LargestIntegersSurviveExactly)
{
    // Integers are read exactly rather than through a double, so int64's maximum and an odd value
    // above the double's exact integer range both come back unchanged.
    const auto e = Event::parse(R"({"v":1,"ts":9223372036854775807,"src":"s","id":"i","event":"end",)"
                                R"("exit":9007199254740993})");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->ts, INT64_MAX);
    EXPECT_EQ(e->exit, 9'007'199'254'740'993); // not representable as a double
}

TEST(EventParse, ReadsTheTerminalObjectStrictlyAndKeepsTheLineWithoutIt)
{
    ferrovel::TerminalInfo full;
    full.pid = 4242;
    full.window = 0x1a0000e;
    full.tmux = "/tmp/tmux-1000/default,77,0";
    full.pane = "%12";
    full.program = "xterm";
    // Unknown keys inside term, such as future, are skipped just as they are at the top level.
    const auto e = Event::parse(shellStart(
        R"(,"term":{"pid":4242,"window":27262990,"tmux":"/tmp/tmux-1000/default,77,0","pane":"%12",)"
        R"("program":"xterm","future":{"x":[1]}})"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->term, full);

    const std::string longText(ferrovel::TerminalInfo::maxText + 1, 'a');
    struct Case
    {
        const char* why;
        std::string term;
    };
    // Each of these drops term but keeps the event. term must be a non-empty object whose known
    // keys all hold valid values: pid a positive integer below 4,194,305, window within 32 bits,
    // pane a percent sign followed by digits, and text no longer than maxText. One bad key spoils
    // the whole object.
    const Case refused[] = {
        {"not an object", R"("xterm")"},
        {"an array", R"([1,2])"},
        {"empty", R"({})"},
        {"pid as text", R"({"pid":"42"})"},
        {"pid zero", R"({"pid":0})"},
        {"pid negative", R"({"pid":-1})"},
        {"pid past pid_max", R"({"pid":4194305})"},
        {"pid a float", R"({"pid":42.0})"},
        {"window past 32 bits", R"({"window":4294967296})"},
        {"pane not %N", R"({"pane":"%1; kill"})"},
        {"pane empty", R"({"pane":""})"},
        {"nested inside", R"({"pid":42,"tmux":{"a":1}})"},
        {"text too long", R"({"program":")" + longText + R"("})"},
        {"a good key beside a bad one", R"({"pid":42,"window":"w"})"},
    };
    for (const auto& c : refused) {
        const auto line = Event::parse(shellStart(R"(,"term":)" + c.term));
        ASSERT_TRUE(line) << c.why;
        EXPECT_FALSE(line->term) << c.why;
    }

    // The last "term" counts, whatever came before it.
    const auto twice = Event::parse(shellStart(R"(,"term":{"pid":1},"term":"x")"));
    ASSERT_TRUE(twice);
    EXPECT_FALSE(twice->term);
    const auto again = Event::parse(shellStart(R"(,"term":"x","term":{"pid":7})"));
    ASSERT_TRUE(again && again->term);
    EXPECT_EQ(again->term->pid, 7);
}

TEST(EventTime, ATimeTheMachineCannotHaveWrittenIsReplacedByNow)
{
    // trustedTime keeps ts when it lies between now minus the uptime minus clockSlackMs and now
    // plus clockSlackMs, both ends included; otherwise it returns now.
    constexpr Ms now = 1'797'498'942'500;
    constexpr Ms up = 3'600'000;
    const std::vector<std::pair<Ms, Ms>> cases = {
        {now, now},
        {now - 1000, now - 1000},
        {now - up, now - up},
        {now - up - Event::clockSlackMs, now - up - Event::clockSlackMs},
        {now + Event::clockSlackMs, now + Event::clockSlackMs},
        // A run longer than the machine has been up, a start in the future, the ends of the range.
        {now - up - Event::clockSlackMs - 1, now},
        {0, now},
        {now + Event::clockSlackMs + 1, now},
        {std::numeric_limits<Ms>::min(), now},
        {std::numeric_limits<Ms>::max(), now},
    };
    for (const auto& [ts, trusted] : cases)
        EXPECT_EQ(Event::trustedTime(ts, now, up), trusted) << ts;
    EXPECT_EQ(Event::trustedTime(now - 5, now, -1), now - 5)
        << "a clock that says nothing sane trusts the minute";
}
