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
        EXPECT_EQ(localeDateText(ferrovel::testing::morning, c.locale), c.text) << c.locale;
    // Half past midnight in the user's zone is already the 18th, while UTC still says the 17th.
    EXPECT_EQ(localeDateText(ferrovel::testing::beforeMidnight + 1'860'000, "en_GB"), "Friday, 18 December");
}
