/*
 * Checks DayStats, the per-day counter record. dayKey turns an instant plus a UTC offset into a
 * day string, and load and save round-trip one record through a MemoryPreferences store under
 * DayStats::key. decode parses the stored JSON, while roll, count, runs and isEmpty manage the
 * counters. load returns the stored record only when its day matches the requested one, and
 * anything unreadable falls back to a fresh record. Counters saturate at the int64 maximum instead
 * of wrapping.
 */
#include "core/DayStats.h"

#include "BerlinZone.h"
#include "core/MemoryPreferences.h"

#include <gtest/gtest.h>
#include <limits>

using ferrovel::DayStats;
using ferrovel::MemoryPreferences;
using ferrovel::Ms;
using ferrovel::TrainStatus;
using ferrovel::testing::berlinOffsetSeconds;

namespace {

// Builds a record for one day with its four counters set directly, so tests can compare whole
// records with operator==.
DayStats stats(
    std::string day, std::int64_t departed, std::int64_t cancelled, std::int64_t stopped, std::int64_t calls)
{
    DayStats s(std::move(day));
    s.departed = departed;
    s.cancelled = cancelled;
    s.stopped = stopped;
    s.calls = calls;
    return s;
}

} // namespace

TEST(DayStats, DayKeyFollowsTheLocalCalendar)
{
    // In Europe/Berlin, whatever zone the process runs in.
    const auto key = [](Ms instant) { return DayStats::dayKey(instant, berlinOffsetSeconds(instant)); };
    EXPECT_EQ(key(1'741'340'000'000), "2025-03-07"); // 09:33 UTC
    EXPECT_EQ(key(1'767'221'940'000), "2025-12-31"); // 23:59 in Berlin
    EXPECT_EQ(key(1'767'222'000'000), "2026-01-01"); // local midnight, still 23:00 UTC
    // An instant one millisecond before the epoch still lands on the local day one hour ahead of
    // UTC, so the conversion must floor rather than truncate toward zero.
    EXPECT_EQ(key(-1), "1970-01-01"); // 00:59:59.999 in Berlin
    // At the lowest instant only a non-empty key is required; the exact text is not pinned down,
    // but adding the offset must not overflow.
    EXPECT_FALSE(key(std::numeric_limits<std::int64_t>::min()).empty());
    // The offset alone decides: the same instant on both sides of the date line.
    EXPECT_EQ(DayStats::dayKey(1'767'222'000'000, -10 * 3600), "2025-12-31");
    EXPECT_EQ(DayStats::dayKey(1'767'222'000'000, 14 * 3600), "2026-01-01");
    EXPECT_EQ(DayStats::dayKey(951'782'400'000, 0), "2000-02-29"); // a leap day of a century year
    // At the top of the range only a key longer than the usual ten characters is required, which
    // leaves room for a year wider than four digits.
    EXPECT_EQ(DayStats::dayKey(std::numeric_limits<std::int64_t>::max(), 14 * 3600).size() > 10, true);
}

TEST(DayStats, SavedRecordLoadsBackForItsDayOnly)
{
    MemoryPreferences prefs;
    // An empty store loads as a fresh record that carries the requested day with every counter at
    // zero.
    EXPECT_EQ(DayStats::load("2025-03-07", prefs), DayStats("2025-03-07"));

    const DayStats today = stats("2025-03-07", 3, 2, 1, 4);
    today.save(prefs);
    EXPECT_EQ(DayStats::load("2025-03-07", prefs), today);

    // Yesterday's record reads as a fresh day and stays stored until the next save.
    EXPECT_EQ(DayStats::load("2025-03-08", prefs), DayStats("2025-03-08"));
    EXPECT_EQ(DayStats::load("2025-03-07", prefs), today);
}

TEST(DayStats, UnreadableStoredDataReadsAsAbsent)
{
    // Each entry must be rejected whole: a missing or null field, a wrong JSON type, a fraction, a
    // negative, a value past the int64 maximum or a non-string day all give a fresh record, never
    // a partial one.
    const char* cases[] = {
        "",
        "not json",
        "[]",
        R"({"day":"2025-03-07","departed":1,"cancelled":0,"stopped":0})",
        R"({"day":"2025-03-07","departed":1,"cancelled":0,"stopped":0,"calls":null})",
        R"({"day":"2025-03-07","departed":"1","cancelled":0,"stopped":0,"calls":0})",
        R"({"day":"2025-03-07","departed":1.5,"cancelled":0,"stopped":0,"calls":0})",
        R"({"day":"2025-03-07","departed":-1,"cancelled":0,"stopped":0,"calls":0})",
        R"({"day":"2025-03-07","departed":9223372036854775808,"cancelled":0,"stopped":0,"calls":0})",
        R"({"day":20250307,"departed":1,"cancelled":0,"stopped":0,"calls":0})",
        R"({"departed":1,"cancelled":0,"stopped":0,"calls":0})",
    };
    for (const char* bytes : cases) {
        MemoryPreferences prefs;
        prefs.writeData(DayStats::key, bytes);
        EXPECT_EQ(DayStats::load("2025-03-07", prefs), DayStats("2025-03-07")) << bytes;
    }
    // A key stored under another type is no data either.
    MemoryPreferences prefs;
    prefs.writeInteger(DayStats::key, 7);
    EXPECT_EQ(DayStats::load("2025-03-07", prefs), DayStats("2025-03-07"));
}

TEST(DayStats, DecodesWhatOthersWroteAndIgnoresExtraKeys)
{
    // Surrounding whitespace, any key order and unknown keys are accepted; only the five known
    // fields are read.
    EXPECT_EQ(DayStats::decode(
                  R"( {"calls":9,"stopped":1,"cancelled":2,"departed":3,"day":"2025-03-07","extra":[1]} )"),
        stats("2025-03-07", 3, 2, 1, 9));
}

TEST(DayStats, RollCountRunsAndEmptiness)
{
    DayStats s = stats("2025-03-07", 1, 1, 1, 1);
    // Rolling to the same day keeps the counters; rolling to another day resets them all and
    // adopts the new day.
    s.roll("2025-03-07");
    EXPECT_EQ(s, stats("2025-03-07", 1, 1, 1, 1));
    s.roll("2025-03-08");
    EXPECT_EQ(s, DayStats("2025-03-08"));
    EXPECT_TRUE(s.isEmpty());

    // None of these statuses moves any counter.
    for (auto status : {TrainStatus::boarding, TrainStatus::onTime, TrainStatus::ferrovel})
        s.count(status);
    EXPECT_EQ(s, DayStats("2025-03-08"));
    s.count(TrainStatus::stopped);
    EXPECT_EQ(s, stats("2025-03-08", 0, 0, 1, 0));
    s.count(TrainStatus::departed);
    s.count(TrainStatus::cancelled);
    s.count(TrainStatus::cancelled);
    // runs sums departed, cancelled and stopped: 1 + 2 + 1 = 4, while calls stays 0 here.
    EXPECT_EQ(s.runs(), 4);
    EXPECT_FALSE(s.isEmpty());

    // calls alone makes a record non-empty even though runs is zero.
    EXPECT_FALSE(stats("d", 0, 0, 0, 1).isEmpty());
}

TEST(DayStats, CountersFromTheStoreSaturate)
{
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    DayStats s = stats("d", max, max, max, 0);
    // The sum of three maximum counters saturates at the maximum instead of overflowing.
    EXPECT_EQ(s.runs(), max);
    s.count(TrainStatus::departed);
    // count leaves a counter that is already at the maximum unchanged.
    EXPECT_EQ(s.departed, max);
}

TEST(DayStats, ADayThatIsNotTextIsNotSaved)
{
    MemoryPreferences prefs;
    // A day string that is not valid text makes save write nothing at all.
    DayStats("\xff\xfe").save(prefs);
    EXPECT_FALSE(prefs.contains(DayStats::key));
}
