#include "model/LocaleDate.h"

#include "AppModelFixture.h"

#include <gtest/gtest.h>

using namespace ferrovel;

TEST(LocaleDate, TheLocaleChoosesOrderAndPunctuation)
{
    const struct
    {
        const char* locale;
        const char* text;
    } cases[] {
        {"en_US", "Thursday, December 17"},
        {"en_GB", "Thursday, 17 December"},
        {"de_DE", "Donnerstag, 17. Dezember"},
        {"fr_FR", "jeudi 17 décembre"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(localeDateText(ferrovel::testing::morning, 3600, c.locale), c.text) << c.locale;
    // Half past midnight in the user's zone is already the 18th, while UTC still says the 17th.
    EXPECT_EQ(
        localeDateText(ferrovel::testing::beforeMidnight + 1'860'000, 3600, "en_GB"), "Friday, 18 December");
    // The zone is the one given, not the process's: half past midnight in Berlin is still the 17th in UTC,
    // and a quarter past eleven in the evening in UTC is already the next morning in Tokyo.
    EXPECT_EQ(
        localeDateText(ferrovel::testing::beforeMidnight + 1'860'000, 0, "en_GB"), "Thursday, 17 December");
    EXPECT_EQ(localeDateText(ferrovel::testing::morning + 14 * 3'600'000, 9 * 3600, "en_GB"),
        "Friday, 18 December");
}

TEST(LocaleDate, TheBoardsDateLineTurnsOverWithItsClockWhenTheUserChangesZone)
{
    ferrovel::testing::AppModelFixture f(ferrovel::testing::beforeMidnight); // 23:59 in Berlin
    f.model->start();
    const std::string berlinDay = f.model->ui().dateText();
    EXPECT_EQ(f.model->ui().clock(), "23:59");
    // Moved to UTC+3 (the process's own zone stays Berlin): two hours later, the next day already.
    f.zone = 3 * 3600;
    f.clock.advance(61'000); // past the minute clock's next push
    EXPECT_EQ(f.model->ui().clock(), "02:00");
    EXPECT_NE(f.model->ui().dateText(), berlinDay);
    EXPECT_EQ(f.model->ui().dateText(), localeDateText(ferrovel::testing::beforeMidnight + 61'000, 3 * 3600));
    EXPECT_EQ(
        f.model->ui().dateText(), localeDateText(ferrovel::testing::beforeMidnight + 24 * 3'600'000, 3600));
}
