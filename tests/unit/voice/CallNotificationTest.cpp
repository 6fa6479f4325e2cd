/*
 * Checks CallNotification::content, which turns a batch into the title and body of a silent
 * notification and gives nothing for an empty batch. The body is the same sentence text the
 * announcement would speak. The title goes by priority: waiting agents first, then any
 * cancellation, then departures.
 */
#include "core/CallNotification.h"

#include <gtest/gtest.h>

using namespace ferrovel;

namespace {

// Marks exactly the waiting calls as agents, so a wait always takes the agent desk wording.
Candidate call(Outcome outcome, int platform, CommandKind kind = CommandKind::command)
{
    Candidate c;
    c.outcome = outcome;
    c.platform = platform;
    c.commandKind = kind;
    c.isAgent = outcome == Outcome::wait;
    return c;
}

TEST(CallNotification, TitleSaysWhatKindOfCallAndBodyIsTheSpokenSentence)
{
    const struct
    {
        std::vector<Candidate> batch;
        const char* title;
        const char* body;
    } cases[] = {
        {{call(Outcome::wait, 3)}, "An agent needs you",
            "Would the passenger for agent three please come to the desk."},
        {{call(Outcome::wait, 3), call(Outcome::wait, 4)}, "2 agents need you",
            "Attention please. Several passengers are requested at the desk."},
        {{call(Outcome::cancelled, 5)}, "Cancelled",
            "We regret to announce that the command on platform five is cancelled."},
        {{call(Outcome::departed, 1, CommandKind::build), call(Outcome::cancelled, 2, CommandKind::test)},
            "Cancelled",
            "Attention please. The build on platform one has departed. We regret to announce that the test "
            "run on "
            "platform two is cancelled."},
        {{call(Outcome::departed, 1), call(Outcome::departed, 2)}, "Departed",
            "Attention please. Two services have departed."},
        {{call(Outcome::wait, 1), call(Outcome::wait, 4), call(Outcome::cancelled, 2, CommandKind::build),
             call(Outcome::wait, 6)},
            "3 agents need you",
            "We regret to announce that the build on platform two is cancelled. Several passengers are "
            "requested at "
            "the desk."},
        // One waiting agent among failures still leads the title.
        {{call(Outcome::cancelled, 1), call(Outcome::wait, 2)}, "An agent needs you",
            "We regret to announce that the command on platform one is cancelled. Would the passenger for "
            "agent two "
            "please come to the desk."},
    };
    for (const auto& c : cases) {
        // With several waiting agents the title gives their count even when a cancellation is
        // present. The body keeps the builder's group order, cancellations before waits, and
        // begins with the cancellation sentence instead of an opener.
        const auto content = CallNotification::content(c.batch);
        ASSERT_TRUE(content.has_value());
        EXPECT_EQ(content->title, c.title);
        EXPECT_EQ(content->body, c.body);
    }
    // No calls means no notification.
    EXPECT_EQ(CallNotification::content({}), std::nullopt);
    EXPECT_EQ(CallNotification::identifier, "ferrovel.silent-call");
}

} // namespace
