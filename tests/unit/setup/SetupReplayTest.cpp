/*
 * Tests SetupReplay. events builds three fake agent events stamped with the setup time, and at
 * reads that time back out of their id. shouldReplay decides from the setup time, the current time
 * and the last replay whether to replay them.
 */
#include "core/SetupReplay.h"

#include <gtest/gtest.h>
#include <limits>

using namespace ferrovel;

namespace {

TEST(SetupReplay, ThreeAgentEventsEndingAtTheSetupTime)
{
    const std::vector<Event> events = SetupReplay::events(1'000'000);
    ASSERT_EQ(events.size(), 3u);
    const Event::Name names[] = {Event::Name::start, Event::Name::resume, Event::Name::stop};
    // start and resume sit 125 000 ms before the setup time and stop sits on it: 1 000 000 − 875
    // 000 = 125 000.
    const Ms times[] = {875'000, 875'000, 1'000'000};
    for (std::size_t i = 0; i < 3; ++i) {
        Event expected;
        expected.v = 1;
        expected.ts = times[i];
        expected.src = "claude";
        expected.id = "setup-1000000";
        expected.event = names[i];
        expected.kind = "agent";
        expected.label = "Setup complete";
        EXPECT_EQ(events[i], expected) << i; // every other field absent
    }
    // The id the events carry reads back as their setup time.
    EXPECT_EQ(SetupReplay::at(events[0].id), 1'000'000);
    // At the smallest time, start's ts stays at the minimum instead of wrapping below it.
    EXPECT_EQ(SetupReplay::events(std::numeric_limits<Ms>::min()).front().ts, std::numeric_limits<Ms>::min());
}

TEST(SetupReplay, ReadingTheSetupTimeFromAnID)
{
    // The id must begin with the case-sensitive "setup-" and continue with a decimal int64 that
    // has at most one sign and nothing after it; a value past INT64_MAX gives nothing.
    const struct
    {
        const char* id;
        std::optional<Ms> at;
    } cases[] = {
        {"setup-1700000000000", 1'700'000'000'000},
        {"setup-+5", 5},
        {"setup--5", -5},
        {"setup-9223372036854775807", std::numeric_limits<Ms>::max()},
        {"setup-", std::nullopt},
        {"setup-12x", std::nullopt},
        {"setup- 12", std::nullopt},
        {"setup-+", std::nullopt},
        {"setup-99999999999999999999", std::nullopt},
        {"setup-9223372036854775808", std::nullopt},
        {"abc-123", std::nullopt},
        {"Setup-123", std::nullopt},
        {"xsetup-123", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetupReplay::at(c.id), c.at) << c.id;
}

TEST(SetupReplay, ReplayRule)
{
    constexpr auto none = std::nullopt;
    // Replay needs a known setup time at most 600 000 ms (ten minutes) old. A last replay at the
    // setup time blocks it, and one earlier does not. A setup time in the future passes. Min setup
    // with max now is refused, so the age is not wrapped around.
    const struct
    {
        std::optional<Ms> setupAt;
        Ms now;
        std::optional<Ms> last;
        bool replay;
    } cases[] = {
        {1000, 601'000, none, true}, // exactly ten minutes old
        {1000, 601'001, none, false},
        {1000, 601'000, 1000, false},
        {1000, 601'000, 999, true},
        {none, 601'000, none, false},
        {5000, 1000, none, true}, // a setup in the future passes the age test
        {std::numeric_limits<Ms>::min(), std::numeric_limits<Ms>::max(), none, false},
        {std::numeric_limits<Ms>::max(), std::numeric_limits<Ms>::min(), none, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetupReplay::shouldReplay(c.setupAt, c.now, c.last), c.replay)
            << c.setupAt.value_or(-1) << " now " << c.now << " last " << c.last.value_or(-1);
}

} // namespace
