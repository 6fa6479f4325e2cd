/*
 * Verifies VoiceSettings, which loads voice preferences from a store, uses defaults for absent
 * keys and clamps out-of-range values. It then answers per-call questions: isQuiet for a minute of
 * the day, silence for why a call stays unspoken, and departedSpeakMs for the departed delay.
 * minuteOfDay maps an instant and a UTC offset to the minute those checks use. Loaded values and
 * hand-built records go through the same limits.
 */
#include "core/VoiceSettings.h"

#include "core/MemoryPreferences.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace ferrovel;

namespace {

using Key = VoiceSettings::Key;

TEST(VoiceSettings, EmptyStoreLoadsTheDefaults)
{
    MemoryPreferences store;
    const VoiceSettings loaded = VoiceSettings::load(store);
    // The defaults are full volume, all three kinds spoken and a notification while the microphone
    // is busy. Quiet hours are off but preset to 22:00–08:00, stored as minutes 1320 and 480.
    EXPECT_EQ(loaded, VoiceSettings {});
    EXPECT_EQ(loaded.volume, 1.0);
    EXPECT_TRUE(
        loaded.speakWait && loaded.speakCancelled && loaded.speakDeparted && loaded.notifyWhenMicBusy);
    EXPECT_FALSE(loaded.quietHours);
    EXPECT_EQ(loaded.quietStart, 1320);
    EXPECT_EQ(loaded.quietEnd, 480);
    EXPECT_EQ(loaded.departedMinutes, 2);
    // Two minutes is 2 × 60'000 = 120'000 ms.
    EXPECT_EQ(loaded.departedSpeakMs(), 120'000);
    EXPECT_EQ(VoiceSettings::departedChoices, (std::array<std::int64_t, 4> {1, 2, 5, 10}));
}

TEST(VoiceSettings, VolumeIsClampedAndNotANumberIsSilent)
{
    const struct
    {
        double stored;
        double loaded;
    } cases[] = {
        {1.7, 1.0},
        {-0.2, 0.0},
        {0.35, 0.35},
        {0.0, 0.0},
        {std::numeric_limits<double>::quiet_NaN(), 0.0},
        {std::numeric_limits<double>::infinity(), 1.0},
        {-std::numeric_limits<double>::infinity(), 0.0},
    };
    // Volume is clamped into 0 to 1, infinities included, and NaN reads as silence instead of
    // passing through.
    for (const auto& c : cases) {
        MemoryPreferences store;
        store.writeDouble(Key::volume, c.stored);
        EXPECT_EQ(VoiceSettings::load(store).volume, c.loaded) << "stored " << c.stored;
    }
}

TEST(VoiceSettings, DepartedMinutesHasAFloorOfOneAndACapThatKeepsMillisecondsInRange)
{
    // The cap keeps departedMinutes × 60'000 inside the Ms range, so departedSpeakMs can multiply
    // without overflow.
    const std::int64_t cap = VoiceSettings::maxDepartedMinutes;
    const struct
    {
        std::int64_t stored;
        std::int64_t minutes;
        Ms speakMs;
    } cases[] = {
        {0, 1, 60'000},
        {-5, 1, 60'000},
        {std::numeric_limits<std::int64_t>::min(), 1, 60'000},
        {30, 30, 1'800'000},
        {cap, cap, cap * 60'000},
        {cap + 1, cap, cap * 60'000},
        {std::numeric_limits<std::int64_t>::max(), cap, cap * 60'000},
        {std::numeric_limits<std::int64_t>::max() / 60'000 + 1, cap, cap * 60'000},
    };
    // Zero and negatives rise to one minute. Values above the cap, including those whose product
    // would overflow, come down to it.
    for (const auto& c : cases) {
        MemoryPreferences store;
        store.writeInteger(Key::departedMinutes, c.stored);
        const VoiceSettings s = VoiceSettings::load(store);
        EXPECT_EQ(s.departedMinutes, c.minutes) << "stored " << c.stored;
        EXPECT_EQ(s.departedSpeakMs(), c.speakMs) << "stored " << c.stored;
    }

    // A record built by hand is held to the same cap rather than overflowing.
    VoiceSettings byHand;
    byHand.departedMinutes = std::numeric_limits<std::int64_t>::max();
    // departedSpeakMs applies the cap itself, so the limit holds even when the field was never set
    // by load.
    EXPECT_EQ(byHand.departedSpeakMs(), cap * 60'000);
}

TEST(VoiceSettings, StoredFalseAndZeroAreRealSettings)
{
    MemoryPreferences store;
    store.writeBool(Key::speakWait, false);
    store.writeBool(Key::speakCancelled, false);
    store.writeBool(Key::speakDeparted, false);
    store.writeBool(Key::quietHours, true);
    store.writeInteger(Key::quietStart, 0);
    store.writeInteger(Key::quietEnd, 5000); // no range check on the period
    store.writeBool(Key::notifyWhenMicBusy, false);
    store.writeDouble(Key::volume, 0.0);

    VoiceSettings expected;
    expected.speakWait = expected.speakCancelled = expected.speakDeparted = false;
    expected.quietHours = true;
    expected.quietStart = 0;
    expected.quietEnd = 5000;
    expected.notifyWhenMicBusy = false;
    expected.volume = 0.0;
    // Explicit false and zero override the defaults instead of reading as missing.
    EXPECT_EQ(VoiceSettings::load(store), expected);
}

TEST(VoiceSettings, QuietHoursTable)
{
    const struct
    {
        bool on;
        std::int64_t start, end, minute;
        bool quiet;
    } cases[] = {
        // Over midnight, 22:00 to 08:00.
        {true, 1320, 480, 1320, true},
        {true, 1320, 480, 1439, true},
        {true, 1320, 480, 0, true},
        {true, 1320, 480, 479, true},
        {true, 1320, 480, 480, false},
        {true, 1320, 480, 1319, false},
        // Within a day, 01:00 to 02:00.
        {true, 60, 120, 60, true},
        {true, 60, 120, 119, true},
        {true, 60, 120, 59, false},
        {true, 60, 120, 120, false},
        // Start equal to end is an empty period, not a whole day.
        {true, 300, 300, 300, false},
        {true, 300, 300, 0, false},
        // Switched off: never quiet.
        {false, 1320, 480, 0, false},
        {false, 0, 1440, 700, false},
    };
    // The period is half-open: the start minute is quiet and the end minute is not.
    for (const auto& c : cases) {
        VoiceSettings s;
        s.quietHours = c.on;
        s.quietStart = c.start;
        s.quietEnd = c.end;
        EXPECT_EQ(s.isQuiet(c.minute), c.quiet)
            << "on " << c.on << " " << c.start << "–" << c.end << " at " << c.minute;
    }
}

TEST(VoiceSettings, SwitchedOffKindWinsOverQuietHours)
{
    VoiceSettings s;
    s.quietHours = true; // default period 22:00–08:00
    // 23:00 falls inside the default quiet period and 12:00 outside it.
    const std::int64_t night = 23 * 60, day = 12 * 60;
    const struct
    {
        Outcome outcome;
        bool switchOn;
        std::int64_t minute;
        std::optional<Silence> expected;
    } cases[] = {
        {Outcome::cancelled, false, night, Silence::turnedOff},
        {Outcome::cancelled, true, night, Silence::quietHours},
        {Outcome::cancelled, true, day, std::nullopt},
        {Outcome::cancelled, false, day, Silence::turnedOff},
        {Outcome::departed, false, day, Silence::turnedOff},
        {Outcome::departed, true, night, Silence::quietHours},
        {Outcome::wait, false, night, Silence::turnedOff},
        {Outcome::wait, true, day, std::nullopt},
    };
    for (const auto& c : cases) {
        VoiceSettings t = s;
        // Only the switch of the call's own kind is changed; the other two stay on or off oppositely,
        // so a rule that looked at the wrong switch would give a different answer.
        t.speakCancelled = c.outcome == Outcome::cancelled ? c.switchOn : !c.switchOn;
        t.speakDeparted = c.outcome == Outcome::departed ? c.switchOn : !c.switchOn;
        t.speakWait = c.outcome == Outcome::wait ? c.switchOn : !c.switchOn;
        Candidate call;
        call.outcome = c.outcome;
        call.platform = 1;
        // A turned-off kind reports turnedOff even at night. Only a switched-on kind inside quiet
        // hours reports quietHours, and nullopt means the call may be spoken.
        EXPECT_EQ(t.silence(call, c.minute), c.expected)
            << "outcome " << static_cast<int>(c.outcome) << " on " << c.switchOn << " at " << c.minute;
    }
}

TEST(VoiceSettings, MinuteOfDayInTheZoneOfTheGivenOffset)
{
    constexpr Ms day = 86'400'000;
    constexpr Ms midnightUTC = 20'000 * day; // 2024-10-04T00:00:00Z
    const struct
    {
        Ms instant;
        std::int64_t offsetSeconds;
        std::int64_t minute;
    } cases[] = {
        {midnightUTC, 0, 0},
        {midnightUTC + 23 * 3'600'000 + 59 * 60'000 + 59'999, 0, 1439},
        // 23:59 and 00:00 local, two hours ahead of UTC (summer time in Berlin).
        {midnightUTC - 2 * 3'600'000 + 23 * 3'600'000 + 59 * 60'000, 7200, 1439},
        {midnightUTC - 2 * 3'600'000, 7200, 0},
        // Behind UTC, and an offset with minutes.
        {midnightUTC, -5 * 3600, 19 * 60},
        {midnightUTC, 5 * 3600 + 45 * 60, 5 * 60 + 45},
        // Before the epoch the day still starts at midnight.
        {-60'000, 0, 1439},
        {-1, 0, 1439},
    };
    // The local minute is the instant plus the offset, floored to whole days. Midnight UTC at −5 h
    // is 19:00, minute 1140. −1 ms at offset 0 is minute 1439 of the previous day.
    for (const auto& c : cases)
        EXPECT_EQ(VoiceSettings::minuteOfDay(c.instant, c.offsetSeconds), c.minute)
            << c.instant << " at offset " << c.offsetSeconds;
    // The extremes of the range do not overflow.
    EXPECT_EQ(VoiceSettings::minuteOfDay(std::numeric_limits<Ms>::max(), 50'400) < 1440, true);
    EXPECT_EQ(VoiceSettings::minuteOfDay(std::numeric_limits<Ms>::min(), -43'200) >= 0, true);
}

} // namespace
