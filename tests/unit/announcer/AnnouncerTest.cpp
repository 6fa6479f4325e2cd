#include "core/Announcer.h"

#include "ManualClock.h"
#include "RecordingLog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <set>

using namespace ferrovel;
using ferrovel::testing::ManualClock;
using ferrovel::testing::RecordingLog;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using Script = std::vector<std::string>;

class RecordingPlayer final : public ScriptPlayer
{
public:
    void play(const Script& clips, Done done) override
    {
        played.push_back(clips);
        pending.push_back(std::move(done));
    }
    // Ends the oldest playback not yet answered, as the sound server would.
    void answer(PlayOutcome outcome)
    {
        Done done = std::move(pending.front());
        pending.erase(pending.begin());
        if (done)
            done(outcome);
    }
    std::vector<Script> played;
    std::vector<Done> pending;
};

Candidate call(Outcome outcome, int platform, std::string id = "t", CommandKind kind = CommandKind::build)
{
    Candidate c;
    c.trainID = std::move(id);
    c.outcome = outcome;
    c.platform = platform;
    c.commandKind = kind;
    c.isAgent = outcome == Outcome::wait;
    return c;
}

// An announcer with recording fakes around it on a manual clock.
struct Rig
{
    Rig()
    {
        announcer = std::make_unique<Announcer>(
            player, [this] { return micBusy; }, clock,
            [this](const Candidate& c) { return !answered.count(c.trainID); }, log);
        announcer->onSpoken = [this](const std::vector<Candidate>& batch) {
            spoken.push_back(batch);
            silenceSeenBySpoken.push_back(announcer->lastSilence());
        };
        announcer->onChange = [this] { ++changes; };
    }

    // The log lines since the last call, so each step reads only its own.
    std::vector<std::string> newLines()
    {
        auto all = log.lines();
        std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
        seen = all.size();
        return fresh;
    }

    ManualClock clock;
    RecordingPlayer player;
    RecordingLog log;
    bool micBusy = false;
    std::set<std::string> answered;
    std::unique_ptr<Announcer> announcer;
    std::vector<std::vector<Candidate>> spoken;
    std::vector<std::optional<Silence>> silenceSeenBySpoken;
    int changes = 0;
    std::size_t seen = 0;
};

class AnnouncerTest : public ::testing::Test, public Rig
{
};

} // namespace

TEST_F(AnnouncerTest, callsArrivingTogetherAreSpokenAsOneScriptWhenTheBatchIsDue)
{
    const Candidate agent = call(Outcome::wait, 3, "a");
    const Candidate build = call(Outcome::cancelled, 2, "b");
    announcer->submit(agent);
    EXPECT_THAT(newLines(), ElementsAre("held: wait P3 until +3000ms"));
    clock.advance(1000);
    announcer->submit(build);
    EXPECT_THAT(newLines(), ElementsAre("held: cancelled P2 until +2000ms"));

    clock.advance(1999);
    EXPECT_THAT(player.played, IsEmpty());
    EXPECT_THAT(newLines(), IsEmpty());

    clock.advance(1);
    const Script script {"chime-2", "cancelled-build-2", "agent-3"};
    EXPECT_THAT(player.played, ElementsAre(script));
    EXPECT_THAT(newLines(), ElementsAre("SPEAK: chime-2 cancelled-build-2 agent-3"));
    EXPECT_THAT(spoken, ElementsAre(ElementsAre(agent, build)));
    EXPECT_EQ(announcer->lastClips(), script);
    EXPECT_EQ(announcer->lastSpokenAtMs(), clock.nowMs());
    EXPECT_EQ(announcer->lastSilence(), std::nullopt);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(AnnouncerTest, aSpokenBatchHoldsTheNextOneForTheWindow)
{
    announcer->submit(call(Outcome::departed, 1, "a"));
    clock.advance(3000);
    ASSERT_EQ(player.played.size(), 1u);

    clock.advance(7000); // 10 s after the first call, 7 s after it was spoken
    announcer->submit(call(Outcome::departed, 2, "b"));
    newLines();
    clock.advance(52'999);
    EXPECT_EQ(player.played.size(), 1u);
    clock.advance(1);
    EXPECT_EQ(player.played.size(), 2u);
    EXPECT_THAT(player.played.back(), ElementsAre("chime-1", "departed-build-2"));

    // A missing platform reads as "-"; right after a spoken batch the whole window is left.
    announcer->submit(call(Outcome::departed, 1, "c"));
    Candidate noPlatform = call(Outcome::cancelled, 1, "d");
    noPlatform.platform.reset();
    clock.advance(60'000);
    announcer->submit(noPlatform);
    EXPECT_THAT(newLines(),
        ElementsAre("SPEAK: chime-1 departed-build-2", "held: departed P1 until +60000ms",
            "SPEAK: chime-1 departed-build-1", "held: cancelled P- until +60000ms"));
}

TEST_F(AnnouncerTest, anAnsweredAgentIsDroppedAndStartsNoWindow)
{
    announcer->submit(call(Outcome::wait, 4, "agent"));
    answered.insert("agent");
    clock.advance(3000);
    newLines();
    EXPECT_THAT(player.played, IsEmpty());
    EXPECT_THAT(spoken, IsEmpty());
    EXPECT_EQ(changes, 0);

    announcer->submit(call(Outcome::departed, 1, "next"));
    EXPECT_THAT(newLines(), ElementsAre("held: departed P1 until +3000ms"));
}

// A held batch is decided and over; it plays nothing and does not use up the window.
TEST_F(AnnouncerTest, muteAndMicrophoneHoldTheBatchWithMuteFirst)
{
    struct Case
    {
        bool muted;
        bool micBusy;
        Silence silence;
        const char* line;
    };
    for (const Case& c : {Case {true, false, Silence::muted, "SILENT (muted): chime-2 agent-3"},
             Case {false, true, Silence::micInUse, "SILENT (mic in use): chime-2 agent-3"},
             Case {true, true, Silence::muted, "SILENT (muted): chime-2 agent-3"}}) {
        SCOPED_TRACE(c.line);
        Rig fresh;
        // A spoken batch first, so a window would hold the next one if the held batch used it up.
        fresh.announcer->submit(call(Outcome::departed, 1, "first"));
        fresh.clock.advance(3000);
        ASSERT_EQ(fresh.player.played.size(), 1u);

        if (c.muted)
            fresh.announcer->mute(3'600'000);
        fresh.micBusy = c.micBusy;
        const Candidate agent = call(Outcome::wait, 3, "a");
        fresh.announcer->submit(agent);
        fresh.clock.advance(60'000);
        fresh.newLines();
        ASSERT_EQ(fresh.spoken.size(), 2u);
        EXPECT_EQ(fresh.player.played.size(), 1u);
        EXPECT_EQ(fresh.log.lines().back(), c.line);
        EXPECT_THAT(fresh.spoken.back(), ElementsAre(agent));
        EXPECT_EQ(fresh.silenceSeenBySpoken.back(), c.silence);
        EXPECT_EQ(fresh.announcer->lastSilence(), c.silence);
        EXPECT_THAT(fresh.announcer->lastClips(), ElementsAre("chime-2", "agent-3"));

        // The held batch gave the window back: the next call is due after the coalescing time alone.
        fresh.announcer->submit(call(Outcome::departed, 2, "b"));
        EXPECT_EQ(fresh.log.lines().back(), "held: departed P2 until +3000ms");
    }
}

TEST_F(AnnouncerTest, silentCallsAreRecordedWithoutThePlanner)
{
    Candidate repeat = call(Outcome::wait, 5, "a");
    repeat.silence = Silence::repeatAsk;
    announcer->announceSilently(repeat);
    Candidate quick = call(Outcome::cancelled, 1, "b", CommandKind::test);
    announcer->announceSilently(quick);

    EXPECT_THAT(newLines(),
        ElementsAre("SILENT (repeat ask): chime-2 agent-5", "SILENT (quick fail): chime-2 cancelled-test-1"));
    EXPECT_THAT(player.played, IsEmpty());
    EXPECT_THAT(spoken, ElementsAre(ElementsAre(repeat), ElementsAre(quick)));
    EXPECT_EQ(announcer->lastSilence(), Silence::quickFail);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(clock.pendingTimers(), 0);
    EXPECT_EQ(announcer->planner(), AnnouncementPlanner {});
}

TEST_F(AnnouncerTest, muteRunsOutByItselfAndUnmuteEndsIt)
{
    announcer->mute(3'600'000);
    announcer->mute(90'000);
    EXPECT_THAT(newLines(), ElementsAre("voice muted by user for 60 min", "voice muted by user for 1 min"));
    EXPECT_TRUE(announcer->isUserMuted());
    EXPECT_EQ(announcer->mutedUntilMs(), clock.nowMs() + 90'000);
    clock.advance(89'999);
    EXPECT_TRUE(announcer->isUserMuted());
    clock.advance(1);
    EXPECT_FALSE(announcer->isUserMuted());

    announcer->mute(60'000);
    announcer->unmute();
    EXPECT_FALSE(announcer->isUserMuted());
    EXPECT_EQ(announcer->mutedUntilMs(), std::nullopt);
    EXPECT_EQ(newLines().back(), "voice unmuted by user");
    EXPECT_EQ(changes, 4);
}

// Never muted is never muted, whatever the wall clock reads (here a clock set before 1970).
TEST_F(AnnouncerTest, withoutAMuteNothingIsMutedEvenBeforeTheEpoch)
{
    clock.setWall(-100'000);
    EXPECT_FALSE(announcer->isUserMuted());
    announcer->submit(call(Outcome::departed, 1, "a"));
    clock.advance(3000);
    EXPECT_THAT(player.played, ElementsAre(Script {"chime-1", "departed-build-1"}));
    EXPECT_EQ(announcer->lastSilence(), std::nullopt);
}

TEST_F(AnnouncerTest, replayAndTestVoiceIgnoreMuteMicrophoneAndPacing)
{
    announcer->replay();
    EXPECT_THAT(newLines(), IsEmpty());
    EXPECT_THAT(player.played, IsEmpty());

    micBusy = true;
    announcer->mute(60'000);
    Candidate held = call(Outcome::wait, 2, "a");
    held.silence = Silence::quietHours;
    announcer->announceSilently(held);
    newLines();
    const auto before = announcer->planner();
    announcer->replay();
    announcer->playTest();
    EXPECT_THAT(newLines(), ElementsAre("REPLAY: chime-2 agent-2", "TEST VOICE"));
    EXPECT_THAT(player.played, ElementsAre(Script {"chime-2", "agent-2"}, Script {"chime-2", "agent-1"}));
    EXPECT_EQ(announcer->lastSilence(), Silence::quietHours);
    EXPECT_EQ(announcer->planner(), before);
}

TEST_F(AnnouncerTest, aPendingFlushDiesWithTheAnnouncer)
{
    announcer->submit(call(Outcome::departed, 1));
    announcer.reset();
    clock.advance(10'000);
    EXPECT_THAT(player.played, IsEmpty());
    EXPECT_EQ(clock.pendingTimers(), 0);
}

// Without a sound server a call is not heard: it says so on its ticker line and in the log, the voice says
// so until a playback is heard or the server is back, and the test voice learns it where it was pressed.
TEST_F(AnnouncerTest, aCallNoSoundServerPlayedSaysSoUntilTheServerIsBack)
{
    announcer->submit(call(Outcome::departed, 1, "a"));
    clock.advance(3000);
    ASSERT_THAT(player.played, ElementsAre(Script {"chime-1", "departed-build-1"}));
    EXPECT_EQ(announcer->lastSilence(), std::nullopt);
    newLines();
    const int before = changes;
    player.answer(PlayOutcome::noSound);
    EXPECT_EQ(announcer->lastSilence(), Silence::noSound);
    EXPECT_TRUE(announcer->soundMissing());
    EXPECT_THAT(newLines(), ElementsAre("SILENT (no sound): chime-1 departed-build-1"));
    EXPECT_GT(changes, before);
    // Nobody heard it, so the next call is not held back for a whole window.
    EXPECT_EQ(announcer->planner().lastSpokeAt, std::nullopt);

    // Known missing: the next call says so at once, and is still tried.
    announcer->submit(call(Outcome::cancelled, 2, "b"));
    clock.advance(3000);
    EXPECT_EQ(player.played.size(), 2u);
    EXPECT_EQ(announcer->lastSilence(), Silence::noSound);
    EXPECT_THAT(newLines(),
        ElementsAre("held: cancelled P2 until +3000ms", "SILENT (no sound): chime-2 cancelled-build-2"));
    // The server is back before it answers: that call was heard after all.
    player.answer(PlayOutcome::played);
    EXPECT_EQ(announcer->lastSilence(), std::nullopt);
    EXPECT_FALSE(announcer->soundMissing());

    // A watch on the server turns the state without any playback; missing clips say nothing about it.
    announcer->setSoundServerUp(false);
    EXPECT_TRUE(announcer->soundMissing());
    std::vector<PlayOutcome> tested;
    announcer->playTest([&](PlayOutcome outcome) { tested.push_back(outcome); });
    player.answer(PlayOutcome::nothing);
    EXPECT_TRUE(announcer->soundMissing());
    announcer->setSoundServerUp(true);
    EXPECT_FALSE(announcer->soundMissing());
    announcer->playTest([&](PlayOutcome outcome) { tested.push_back(outcome); });
    player.answer(PlayOutcome::noSound);
    EXPECT_THAT(tested, ElementsAre(PlayOutcome::nothing, PlayOutcome::noSound));
    EXPECT_TRUE(announcer->soundMissing());
    EXPECT_EQ(announcer->lastSilence(), std::nullopt) << "a test is no call";

    // An outcome that arrives after the announcer is gone is dropped.
    announcer->replay();
    announcer.reset();
    player.answer(PlayOutcome::noSound);
}
