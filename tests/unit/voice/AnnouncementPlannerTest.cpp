/*
 * Exercises AnnouncementPlanner, which batches calls before speaking. submit adds a call to
 * pending and returns a Decision with the due time and whether that time is newly set. flush hands
 * back the pending calls that still pass a predicate and records when speech happened, and unspend
 * undoes the last spoken flush. A batch is due 3000 ms after its first call, or at the end of the
 * 60'000 ms window after the last speech when that is later. Time arithmetic saturates at the top
 * of the Ms range.
 */
#include "core/AnnouncementPlanner.h"

#include <gtest/gtest.h>

using namespace ferrovel;

namespace {

using Decision = AnnouncementPlanner::Decision;

// Departed on platform one by default, since these tests only follow ids and order.
Candidate call(std::string id, Outcome outcome = Outcome::departed)
{
    Candidate c;
    c.trainID = std::move(id);
    c.outcome = outcome;
    c.platform = 1;
    return c;
}

// Reduces a batch to its ids so that order and membership compare easily.
std::vector<std::string> ids(const std::vector<Candidate>& calls)
{
    std::vector<std::string> out;
    for (const Candidate& c : calls)
        out.push_back(c.trainID);
    return out;
}

const auto all = [](const Candidate&) { return true; };
const auto none = [](const Candidate&) { return false; };

TEST(AnnouncementPlanner, CoalescesThenHoldsTheWindowThenLetsTheCoalescingTimeDecide)
{
    AnnouncementPlanner p;
    // The first call at 1000 opens a batch due at 1000 + 3000 = 4000, and true marks a due time
    // that was not set before.
    EXPECT_EQ(p.submit(call("a"), 1000), (Decision {4000, true}));
    EXPECT_EQ(p.flushAt, 4000);
    // Joins the open batch without moving its due time.
    EXPECT_EQ(p.submit(call("b"), 2500), (Decision {4000, false}));
    EXPECT_EQ(p.submit(call("c"), 3999), (Decision {4000, false}));
    EXPECT_EQ(ids(p.pending), (std::vector<std::string> {"a", "b", "c"}));

    EXPECT_EQ(ids(p.flush(4000, all)), (std::vector<std::string> {"a", "b", "c"}));
    EXPECT_EQ(p.lastSpokeAt, 4000);
    EXPECT_EQ(p.flushAt, std::nullopt);
    EXPECT_TRUE(p.pending.empty());
    // After speaking at 4000, the next speech is held until 4000 + 60'000.
    EXPECT_EQ(p.nextSpeakAt(), 64'000);

    // Inside the window: the window decides.
    EXPECT_EQ(p.submit(call("d"), 10'000), (Decision {64'000, true}));
    EXPECT_EQ(p.submit(call("e"), 63'000), (Decision {64'000, false}));
    EXPECT_EQ(ids(p.flush(64'000, all)), (std::vector<std::string> {"d", "e"}));

    // Window passed: the coalescing time decides again.
    EXPECT_EQ(p.submit(call("f"), 64'000 + 70'000), (Decision {137'000, true}));
}

TEST(AnnouncementPlanner, FlushKeepsOnlyRelevantCallsInOrder)
{
    AnnouncementPlanner p;
    p.submit(call("run", Outcome::departed), 0);
    p.submit(call("ask", Outcome::wait), 100);
    p.submit(call("fail", Outcome::cancelled), 200);
    p.submit(call("ask2", Outcome::wait), 300);
    // The predicate drops calls no longer worth saying, and the kept calls stay in submission
    // order whatever their outcome.
    const auto kept = p.flush(3000, [](const Candidate& c) { return c.trainID != "ask"; });
    EXPECT_EQ(ids(kept), (std::vector<std::string> {"run", "fail", "ask2"}));
}

TEST(AnnouncementPlanner, AnEmptyBatchNeitherSpeaksNorStartsAWindow)
{
    AnnouncementPlanner p;
    p.submit(call("a"), 1000);
    p.flush(4000, all);
    p.submit(call("b"), 70'000);
    // A flush with nothing relevant clears the batch and the due time but leaves lastSpokeAt as it
    // was.
    EXPECT_TRUE(p.flush(73'000, none).empty());
    EXPECT_TRUE(p.pending.empty());
    EXPECT_EQ(p.flushAt, std::nullopt);
    EXPECT_EQ(p.lastSpokeAt, 4000);
    // So the next call is not held back by a window of the unheard batch.
    EXPECT_EQ(p.submit(call("c"), 80'000), (Decision {83'000, true}));
}

TEST(AnnouncementPlanner, UnspendTakesBackTheLastNonEmptyFlushOnce)
{
    AnnouncementPlanner p;
    p.submit(call("a"), 1000);
    p.flush(4000, all);
    // unspend puts lastSpokeAt back to spokeBefore, unset here, so no window applies and the next
    // call is due 3000 ms later.
    p.unspend();
    EXPECT_EQ(p.lastSpokeAt, std::nullopt);
    EXPECT_EQ(p.nextSpeakAt(), std::nullopt);
    EXPECT_EQ(p.submit(call("b"), 5000), (Decision {8000, true}));

    p.flush(8000, all);
    p.submit(call("c"), 70'000);
    p.flush(73'000, all);
    // spokeBefore keeps the speech time that the latest spoken flush replaced.
    EXPECT_EQ(p.spokeBefore, 8000);
    p.unspend();
    p.unspend(); // twice is the same as once
    EXPECT_EQ(p.lastSpokeAt, 8000);

    // An empty flush between does not change what unspend restores.
    p.submit(call("d"), 80'000);
    p.flush(83'000, all);
    p.submit(call("e"), 150'000);
    // The spoken flush at 83'000 stored 8000 as spokeBefore, and the empty one at 153'000 leaves
    // it alone, so unspend lands on 8000.
    p.flush(153'000, none);
    p.unspend();
    EXPECT_EQ(p.lastSpokeAt, 8000);
}

TEST(AnnouncementPlanner, TimesAtTheEndOfTheRangeSaturate)
{
    AnnouncementPlanner p;
    const Ms late = std::numeric_limits<Ms>::max() - 10;
    // late + 3000 is past the Ms maximum, so the due time is clamped to it.
    EXPECT_EQ(p.submit(call("a"), late), (Decision {std::numeric_limits<Ms>::max(), true}));
    p.flush(late, all);
    EXPECT_EQ(p.nextSpeakAt(), std::numeric_limits<Ms>::max());
}

} // namespace
