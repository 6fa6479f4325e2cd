/*
 * Pins down AnnouncementBuilder. plan turns a batch of Candidate calls into a script of recorded
 * clip names, transcript and clipText turn a script or a clip back into words, parts parses a clip
 * name, and mergeClip picks the grouped clip for an outcome and count. A script opens with chime-1
 * when every call departed and with chime-2 otherwise. Each outcome group then gets either one
 * sentence clip or open-attention plus a merge clip. The list from allClipNames is checked against
 * everything plan can emit, so the recordings and the code stay in step.
 */
#include "core/AnnouncementBuilder.h"

#include <gtest/gtest.h>
#include <set>

using namespace ferrovel;
namespace AB = ferrovel::AnnouncementBuilder;

namespace {

using Script = std::vector<std::string>;

// Builds a candidate with only the fields plan reads here; the kind defaults to a plain command
// and the call is not an agent.
Candidate call(Outcome outcome, std::optional<int> platform, CommandKind kind = CommandKind::command,
    bool isAgent = false)
{
    Candidate c;
    c.outcome = outcome;
    c.platform = platform;
    c.commandKind = kind;
    c.isAgent = isAgent;
    return c;
}

// A waiting agent on the given platform, the shape that yields the agent-N desk sentence.
Candidate waiting(int platform)
{
    return call(Outcome::wait, platform, CommandKind::command, true);
}

TEST(AnnouncementBuilder, ScriptsAndTheirWords)
{
    // Each case holds both the expected clip list and the plain text of its transcript, so the
    // clip choice and the words are checked together.
    const struct
    {
        const char* name;
        std::vector<Candidate> batch;
        Script script;
        const char* words;
    } cases[] = {
        {"one waiting agent", {waiting(3)}, {"chime-2", "agent-3"},
            "Would the passenger for agent three please come to the desk."},
        {"one departed agent", {call(Outcome::departed, 1, CommandKind::command, true)},
            {"chime-1", "departed-agent-1"}, "Attention please. Agent one has departed."},
        {"one departed test run", {call(Outcome::departed, 7, CommandKind::test)},
            {"chime-1", "departed-test-7"}, "Attention please. The test run on platform seven has departed."},
        {"one failed agent uses its kind, not agent", {call(Outcome::cancelled, 9, CommandKind::build, true)},
            {"chime-2", "cancelled-build-9"},
            "We regret to announce that the build on platform nine is cancelled."},
        {"two departed builds", // grouped even though each has a sentence
            {call(Outcome::departed, 2, CommandKind::build), call(Outcome::departed, 5, CommandKind::build)},
            {"chime-1", "open-attention", "merge-departed-2"},
            "Attention please. Two services have departed."},
        {"a departure and a failure: two sentences, no opener",
            {call(Outcome::departed, 3, CommandKind::build), call(Outcome::cancelled, 4, CommandKind::test)},
            {"chime-2", "departed-build-3", "cancelled-test-4"},
            "Attention please. The build on platform three has departed. We regret to announce that the test "
            "run "
            "on platform four is cancelled."},
        {"two departures and a failure",
            {call(Outcome::departed, 1), call(Outcome::cancelled, 6, CommandKind::build),
                call(Outcome::departed, 2)},
            {"chime-2", "open-attention", "merge-departed-2", "cancelled-build-6"},
            "Attention please. Two services have departed. We regret to announce that the build on platform "
            "six is "
            "cancelled."},
        {"three waiting agents", {waiting(1), waiting(2), waiting(3)},
            {"chime-2", "open-attention", "merge-desk"},
            "Attention please. Several passengers are requested at the desk."},
        {"groups go departures, failures, waits whatever the batch order",
            {waiting(1), call(Outcome::cancelled, 2), call(Outcome::cancelled, 3),
                call(Outcome::cancelled, 4), call(Outcome::departed, 5), call(Outcome::departed, 6),
                call(Outcome::departed, 7), call(Outcome::departed, 8)},
            {"chime-2", "open-attention", "merge-departed-many", "merge-cancelled-3", "agent-1"},
            "Attention please. Several services have departed. Three services are cancelled. Would the "
            "passenger "
            "for agent one please come to the desk."},
        {"a failure without a platform", {call(Outcome::cancelled, std::nullopt)},
            {"chime-2", "open-attention", "merge-cancelled-many"},
            "Attention please. Several services are cancelled."},
        {"platform 10 has no sentence", {call(Outcome::departed, 10)},
            {"chime-1", "open-attention", "merge-departed-many"},
            "Attention please. Several services have departed."},
        {"waiting on platform 10", {waiting(10)}, {"chime-2", "open-attention", "merge-desk"},
            "Attention please. Several passengers are requested at the desk."},
        {"platform 0", {call(Outcome::cancelled, 0)}, {"chime-2", "open-attention", "merge-cancelled-many"},
            "Attention please. Several services are cancelled."},
        {"a failure with a sentence after a departure without one",
            {call(Outcome::departed, 12), call(Outcome::cancelled, 4, CommandKind::test)},
            {"chime-2", "open-attention", "merge-departed-many", "cancelled-test-4"},
            "Attention please. Several services have departed. We regret to announce that the test run on "
            "platform four is cancelled."},
        {"an empty batch says nothing", {}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A single call on platform one to nine gets its own sentence. Platform zero, ten or
        // missing has no sentence clip and falls back to the many merge clip, even in a batch of
        // one. Two or more calls with the same outcome are always merged, and groups come out
        // departed, cancelled, wait whatever the batch order.
        const Script script = AB::plan(c.batch);
        EXPECT_EQ(script, c.script);
        // plainText joins the transcript parts, so the expected string is the whole announcement
        // as read aloud. Departure sentences carry their own opening words, which is why no
        // separate opener comes before them.
        EXPECT_EQ(plainText(AB::transcript(script)), c.words);
    }
}

TEST(AnnouncementBuilder, TranscriptMarksTheNumberWordAndSpacesBetweenClips)
{
    // The number word is its own part flagged true, and the text around it sits in unflagged
    // parts.
    EXPECT_EQ(AB::transcript({"chime-2", "agent-3"}),
        (std::vector<TranscriptPart> {{"Would the passenger for agent ", false}, {"three", true},
            {" please come to the desk.", false}}));
    // Each clip after the first starts with a space, here " Two services...", so joining parts
    // needs no separator.
    EXPECT_EQ(AB::transcript({"chime-1", "open-attention", "merge-departed-2"}),
        (std::vector<TranscriptPart> {
            {"Attention please.", false}, {" Two services have departed.", false}}));
    // Clips without words are skipped and do not leave a stray space.
    EXPECT_EQ(AB::transcript({"boarding-1", "departed-command-2", "chime-1", "agent-12", "merge-desk"}),
        (std::vector<TranscriptPart> {{"Attention please. The command on platform ", false}, {"two", true},
            {" has departed.", false}, {" Several passengers are requested at the desk.", false}}));
    EXPECT_TRUE(AB::transcript({}).empty());
    // A script made only of chimes has no transcript parts.
    EXPECT_TRUE(AB::transcript({"chime-1", "chime-2"}).empty());
}

TEST(AnnouncementBuilder, NamesThatAreNotClipsHaveNoWords)
{
    // The rejected names cover unknown prefixes and kinds, platforms out of range, extra or
    // missing pieces, a number too large to read, trailing junk, a merge clip with a suffix and a
    // capitalised prefix, so matching is case sensitive.
    for (const char* name : {"chime-1", "chime-2", "agent-0", "agent-12", "agent-", "agent", "boarding-1",
             "departed-agent-10", "departed-bus-3", "cancelled-agent-3", "arrived-build-3",
             "departed-build-3-4", "agent-99999999999999999999", "agent-3x", "", "merge-desk-2", "Agent-3"})
        EXPECT_EQ(AB::parts(name), std::nullopt) << name;
    // The number is read as a signed decimal, and empty pieces between dashes fall away.
    for (const char* name : {"agent-+3", "agent-03", "agent--3", "-agent-3-"})
        EXPECT_EQ(AB::clipText(name), "Would the passenger for agent three please come to the desk.") << name;
}

TEST(AnnouncementBuilder, MergeClipNamesTheGroupSize)
{
    const struct
    {
        Outcome outcome;
        std::int64_t count;
        const char* clip;
    } cases[] = {
        {Outcome::departed, 1, "merge-departed-many"},
        {Outcome::departed, 2, "merge-departed-2"},
        {Outcome::departed, 3, "merge-departed-3"},
        {Outcome::departed, 4, "merge-departed-many"},
        {Outcome::cancelled, 0, "merge-cancelled-many"},
        {Outcome::cancelled, 2, "merge-cancelled-2"},
        {Outcome::cancelled, 3, "merge-cancelled-3"},
        {Outcome::wait, 1, "merge-desk"},
        {Outcome::wait, 3, "merge-desk"},
    };
    // Departed and cancelled groups of two or three get numbered clips, and every other count, one
    // and zero included, gets the many clip; waits use merge-desk whatever the count.
    for (const auto& c : cases)
        EXPECT_EQ(AB::mergeClip(c.outcome, c.count), c.clip);
}

// The clip list is the contract with the recordings: every clip any batch can produce is in it, every
// entry but the chimes has words, and there are exactly 82.
TEST(AnnouncementBuilder, ClipListCoversEveryScriptAndEveryEntryHasWords)
{
    // The list length and the set size are both 82, which also proves the list holds no
    // duplicates.
    const Script all = AB::allClipNames();
    const std::set<std::string> listed(all.begin(), all.end());
    EXPECT_EQ(all.size(), 82u);
    EXPECT_EQ(listed.size(), 82u);

    for (const std::string& name : all) {
        // The check runs both ways: chimes must have no text and every other name must have some.
        const bool chime = name == AB::chimeInfo || name == AB::chimeAttention;
        EXPECT_EQ(AB::clipText(name).has_value(), !chime) << name;
    }

    // Every outcome, kind, agent flag and platform from zero to ten, including the sentence-less
    // zero and ten, gives 3 × 3 × 2 × 11 = 198 single-call batches.
    std::vector<Candidate> every;
    for (Outcome outcome : {Outcome::departed, Outcome::cancelled, Outcome::wait}) {
        for (CommandKind kind : {CommandKind::build, CommandKind::test, CommandKind::command}) {
            for (bool agent : {false, true}) {
                for (int platform = 0; platform <= 10; ++platform)
                    every.push_back(call(outcome, platform, kind, agent));
            }
        }
    }
    std::set<std::string> produced;
    auto collect = [&](const std::vector<Candidate>& batch) {
        // Every clip a batch produces must be listed, and all produced clips are gathered for the
        // reverse check.
        for (const std::string& clip : AB::plan(batch)) {
            EXPECT_TRUE(listed.contains(clip)) << clip;
            produced.insert(clip);
        }
    };
    for (const Candidate& c : every)
        collect({c});
    for (Outcome outcome : {Outcome::departed, Outcome::cancelled, Outcome::wait}) {
        // Groups of two, three and four reach the numbered merge clips and the many clip.
        for (std::size_t n = 2; n <= 4; ++n)
            collect(std::vector<Candidate>(n, call(outcome, 1)));
    }
    // Equality in this direction means no listed clip is unreachable from every batch.
    EXPECT_EQ(produced, listed);
}

} // namespace
