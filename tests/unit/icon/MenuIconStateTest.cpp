/*
 * Tests MenuIconState::resolve, which picks one menu icon state from the board rows and the set of
 * cancellation ids already seen. It also tests the payload read from platform text and the
 * accessibility text of each state. The cases set the ranking. A waiting agent (status ferrovel)
 * comes first, then an unseen cancellation, then a running row (onTime or boarding), then idle.
 * Within each rank the longest wait, newest cancellation or newest start wins. Ties go to the
 * first row in board order.
 */
#include "core/MenuIconState.h"

#include <gtest/gtest.h>

using namespace ferrovel;

namespace {

// By default a row has startedAt 0 and no waitingSince, which the waiting cases rely on to mean
// "no time".
BoardRow row(std::string id, TrainStatus status, std::string platform, Ms startedAt = 0,
    std::optional<Ms> waitingSince = std::nullopt)
{
    BoardRow r;
    r.id = std::move(id);
    r.status = status;
    r.platform = std::move(platform);
    r.startedAt = startedAt;
    r.waitingSince = waitingSince;
    return r;
}

using S = MenuIconState;

TEST(MenuIconState, RungsAndPicks)
{
    // Among waiting rows the smallest waitingSince wins. A row without a time loses even to max().
    // When no row has a time, the first row wins. Cancellations count only if their id is not in
    // seen, and the largest startedAt wins: c1 at 10, c2 at 30 (seen) and c3 at 20 give platform
    // 3. departed, stopped and seen cancelled rows leave the state idle.
    const struct
    {
        const char* name;
        std::vector<BoardRow> rows;
        std::set<std::string> seen;
        MenuIconState expected;
    } cases[] = {
        {"empty board", {}, {}, S::idle()},
        {"a waiting agent beats everything, first or last",
            {row("r", TrainStatus::onTime, "1", 9000), row("c", TrainStatus::cancelled, "2", 9000),
                row("w", TrainStatus::ferrovel, "3", 0, 5)},
            {}, S::needsYou(3)},
        {"waiting agent listed first",
            {row("w", TrainStatus::ferrovel, "3", 0, 5), row("c", TrainStatus::cancelled, "2", 9000)}, {},
            S::needsYou(3)},
        {"the agent waiting longest",
            {row("a", TrainStatus::ferrovel, "1", 0, 1000), row("b", TrainStatus::ferrovel, "2", 0, 900)}, {},
            S::needsYou(2)},
        {"a waiting row without a time loses to one with a time",
            {row("a", TrainStatus::ferrovel, "1"),
                row("b", TrainStatus::ferrovel, "2", 0, std::numeric_limits<Ms>::max() - 1)},
            {}, S::needsYou(2)},
        {"a waiting row without a time loses even to one waiting since the last possible moment",
            {row("a", TrainStatus::ferrovel, "1"),
                row("b", TrainStatus::ferrovel, "2", 0, std::numeric_limits<Ms>::max())},
            {}, S::needsYou(2)},
        {"only rows without a time: the first",
            {row("a", TrainStatus::ferrovel, "1"), row("b", TrainStatus::ferrovel, "2")}, {}, S::needsYou(1)},
        {"equal waits: the first in board order",
            {row("a", TrainStatus::ferrovel, "4", 0, 700), row("b", TrainStatus::ferrovel, "5", 0, 700)}, {},
            S::needsYou(4)},
        {"unseen cancellation beats running",
            {row("r", TrainStatus::onTime, "1", 9000), row("c", TrainStatus::cancelled, "2", 10)}, {},
            S::cancelled(2)},
        {"seen cancellation does not count",
            {row("c", TrainStatus::cancelled, "2", 10), row("r", TrainStatus::onTime, "1", 9000)}, {"c"},
            S::running(1)},
        {"newest unseen cancellation",
            {row("c1", TrainStatus::cancelled, "1", 10), row("c2", TrainStatus::cancelled, "2", 30),
                row("c3", TrainStatus::cancelled, "3", 20)},
            {"c2"}, S::cancelled(3)},
        {"newest running row, boarding counts",
            {row("a", TrainStatus::onTime, "1", 5000), row("b", TrainStatus::boarding, "2", 7000),
                row("c", TrainStatus::onTime, "3", 6000)},
            {}, S::running(2)},
        {"equal starts: the first in board order",
            {row("a", TrainStatus::boarding, "6", 5000), row("b", TrainStatus::onTime, "7", 5000)}, {},
            S::running(6)},
        {"finished rows never count",
            {row("a", TrainStatus::departed, "1", 9), row("b", TrainStatus::stopped, "2", 9),
                row("c", TrainStatus::cancelled, "3", 9)},
            {"c"}, S::idle()},
    };
    // Each case's name is printed on failure, so a broken rule shows which case caught it.
    for (const auto& c : cases)
        EXPECT_EQ(S::resolve(c.rows, c.seen), c.expected) << c.name;
}

TEST(MenuIconState, PlatformTextsAsPayload)
{
    // The platform text must be a decimal int64 with at most one leading sign, and leading zeros
    // are allowed. Empty text, a lone or doubled sign, trailing letters, a leading space, an en
    // dash, or a value past INT64_MAX all give no payload, and the state stays running.
    const struct
    {
        const char* platform;
        std::optional<std::int64_t> payload;
    } cases[] = {
        {"4", 4},
        {"+4", 4},
        {"007", 7},
        {"-3", -3},
        {"12", 12},
        {"9223372036854775807", INT64_MAX},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"4a", std::nullopt},
        {"–", std::nullopt}, // an en dash, as a board shows for no platform
        {" 4", std::nullopt},
        {"++4", std::nullopt},
        {"9223372036854775808", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S::resolve({row("a", TrainStatus::onTime, c.platform)}, {}), S::running(c.payload))
            << c.platform;
}

TEST(MenuIconState, AccessibilityText)
{
    const struct
    {
        // The text names the platform or agent number when there is a payload and falls back to
        // general words when there is none; a negative platform is printed as is.
        MenuIconState state;
        const char* text;
    } cases[] = {
        {S::running(3), "Ferrovel, platform 3 running"},
        {S::running(std::nullopt), "Ferrovel, running"},
        {S::needsYou(2), "Ferrovel, agent 2 needs you"},
        {S::needsYou(std::nullopt), "Ferrovel, an agent needs you"},
        {S::cancelled(-4), "Ferrovel, platform -4 cancelled"},
        {S::cancelled(std::nullopt), "Ferrovel, cancelled"},
        {S::idle(), "Ferrovel, idle"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.state.accessibilityText(), c.text);
    // Equality covers both the kind and the payload, so no payload differs from 0, and the same
    // payload under two kinds differs.
    EXPECT_NE(S::running(std::nullopt), S::running(0));
    EXPECT_NE(S::running(1), S::cancelled(1));
}

} // namespace
