/*
 * Drives TrainEngine through scripted event sequences and checks the trains, board rows and call
 * candidates each event yields. Every test works on the fixture's shared engine through its at(),
 * train() and agentRunning() helpers, and the table-driven tests reassign the engine before each
 * case so every case starts from an empty board. Events come from the Ev builder: a name, an id, a
 * time relative to t0 and an optional source. In these tests an event built without a source
 * behaves as a shell command. Expected calls are compared as whole vectors of Candidate built by
 * call().
 */
#include "EngineFixture.h"

#include <limits>

using namespace ferrovel;
using ferrovel::testing::EngineTest;
using ferrovel::testing::Ev;
using ferrovel::testing::t0;
using N = Event::Name;

namespace {

// Builds a Candidate in its field order so a case can state an expected call in one expression;
// silence stays absent unless the case says why the call is muted.
Candidate call(std::string id, Outcome outcome, std::optional<int> platform, CommandKind kind, bool agent,
    std::optional<Silence> silence = std::nullopt)
{
    return Candidate {std::move(id), outcome, platform, kind, agent, silence};
}

} // namespace

TEST_F(EngineTest, ShellCommandOutcomesByLengthAndExitStatus)
{
    // Each case stops a hidden command after runMs with the given exit. When tickBeforeStop is
    // set, a tick at 10 s first makes the train visible. The rows pin the boundaries: under 10,000
    // ms a success or exit 130 removes the train, while any other nonzero exit, negative ones
    // included, shows with a quickFail silence. From 10,000 ms a failure is spoken, and a success
    // is spoken only from 120,000 ms.
    const struct
    {
        const char* why;
        Ms runMs;
        std::optional<std::int64_t> exit;
        bool tickBeforeStop;
        std::optional<TrainStatus> status; // absent: the train is gone
        std::vector<Candidate> calls;
    } cases[] = {
        {"quick success never shows", 3'000, 0, false, std::nullopt, {}},
        {"quick success without exit", 3'000, std::nullopt, false, std::nullopt, {}},
        {"quick failure shows and is silenced", 3'000, 2, false, TrainStatus::cancelled,
            {call("c", Outcome::cancelled, 1, CommandKind::build, false, Silence::quickFail)}},
        {"negative exit is a failure", 3'000, -1, false, TrainStatus::cancelled,
            {call("c", Outcome::cancelled, 1, CommandKind::build, false, Silence::quickFail)}},
        {"quick signal is dropped", 3'000, 130, false, std::nullopt, {}},
        {"signal on a shown train", 15'000, 130, true, TrainStatus::stopped, {}},
        {"slow failure is spoken", 15'000, 1, true, TrainStatus::cancelled,
            {call("c", Outcome::cancelled, 1, CommandKind::build, false)}},
        {"failure of a shown train at 9999 ms is quick", 9'999, 1, true, TrainStatus::cancelled,
            {call("c", Outcome::cancelled, 1, CommandKind::build, false, Silence::quickFail)}},
        {"failure of a shown train at 10000 ms is spoken", 10'000, 1, true, TrainStatus::cancelled,
            {call("c", Outcome::cancelled, 1, CommandKind::build, false)}},
        {"hidden at 9999 ms", 9'999, 0, false, std::nullopt, {}},
        {"hidden past 9999 ms shows when it stops", 10'000, 0, false, TrainStatus::departed, {}},
        {"just short of the departure call", 119'999, 0, true, TrainStatus::departed, {}},
        {"long enough for the departure call", 120'000, 0, true, TrainStatus::departed,
            {call("c", Outcome::departed, 1, CommandKind::build, false)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Reassigning the engine gives each case a fresh board and fresh platform numbers.
        engine = TrainEngine {};
        // A shell start makes no call and leaves the train hidden.
        EXPECT_TRUE(at(Ev(N::start, "c", t0).cmd("make all")).empty());
        ASSERT_FALSE(train("c")->visible);
        // Ticking at exactly 10 s shows the train before its stop arrives, which is why the 9,999
        // ms failure is shown yet still counted as quick.
        if (c.tickBeforeStop)
            engine.tick(t0 + 10'000);
        Ev stop(N::stop, "c", t0 + c.runMs);
        stop.e.exit = c.exit;
        EXPECT_EQ(at(stop), c.calls);
        // An absent status means the stop removed the train outright, so no row remains.
        if (!c.status) {
            EXPECT_EQ(train("c"), nullptr);
            EXPECT_TRUE(engine.rows().empty());
            continue;
        }
        ASSERT_NE(train("c"), nullptr);
        EXPECT_EQ(train("c")->status, *c.status);
        EXPECT_TRUE(train("c")->visible);
        EXPECT_EQ(train("c")->platform, 1);
        // A finished command still shows its number but no longer holds it, so other trains may
        // take that number.
        EXPECT_FALSE(train("c")->holdsPlatform);
        EXPECT_EQ(train("c")->exitCode, c.exit);
        EXPECT_EQ(train("c")->runMs, c.runMs);
    }
}

TEST_F(EngineTest, DepartureCallIsMadeOncePerRun)
{
    at(Ev(N::start, "c", t0, "ci").cmd("make"));
    // A 200,000 ms run is past the departure threshold, so the first stop makes one call and a
    // repeated stop for the same run makes none.
    EXPECT_EQ(at(Ev(N::stop, "c", t0 + 200'000, "ci").exit(0)).size(), 1u);
    EXPECT_TRUE(at(Ev(N::stop, "c", t0 + 210'000, "ci").exit(0)).empty());
    // The threshold follows the caller's setting.
    at(Ev(N::start, "d", t0, "ci"));
    // The threshold is read when the stop arrives, so raising it after the start still mutes a
    // 200,000 ms run.
    engine.departedSpeakMs = 300'000;
    EXPECT_TRUE(at(Ev(N::stop, "d", t0 + 200'000, "ci")).empty());
}

TEST_F(EngineTest, OtherSourcesShowFromTheirStart)
{
    // A source such as ci shows from its start as boarding on the lowest platform. Its kind is
    // inferred from the command and its label is the command's first word.
    at(Ev(N::start, "ci-1", t0, "ci").cmd("cargo test"));
    const Train* t = train("ci-1");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->visible);
    EXPECT_EQ(t->status, TrainStatus::boarding);
    EXPECT_EQ(t->platform, 1);
    EXPECT_EQ(t->commandKind, CommandKind::test);
    EXPECT_EQ(t->label, "cargo");
}

TEST_F(EngineTest, LabelAndKindComeFromTheEvent)
{
    // These rows fix the label order: an explicit label, then the last folder component with a
    // trailing slash dropped ("/" and "" kept as they are), then the command's first word after
    // leading spaces, then the source name. An explicit kind beats inference, while an agent
    // source or the agent kind keeps a command as plain command.
    const struct
    {
        Ev ev;
        std::string label;
        CommandKind kind;
    } cases[] = {
        {Ev(N::start, "a", t0, "ci").label("Deploy").folder("/x/y").cmd("make"), "Deploy",
            CommandKind::build},
        {Ev(N::start, "a", t0, "ci").folder("/home/u/proj/").cmd("make"), "proj", CommandKind::build},
        {Ev(N::start, "a", t0, "ci").folder("/"), "/", CommandKind::command},
        {Ev(N::start, "a", t0, "ci").folder(""), "", CommandKind::command},
        {Ev(N::start, "a", t0, "ci").cmd("  npm  run build"), "npm", CommandKind::build},
        {Ev(N::start, "a", t0, "ci").cmd("   "), "ci", CommandKind::command},
        {Ev(N::start, "a", t0, "ci").cmd("ls").kind("test"), "ls", CommandKind::test},
        {Ev(N::start, "a", t0, "claude").cmd("make"), "make", CommandKind::command},
        {Ev(N::start, "a", t0, "x").kind("agent").cmd("pytest"), "pytest", CommandKind::command},
        {Ev(N::start, "a", t0, "claude").kind("build"), "claude", CommandKind::build},
    };
    for (const auto& c : cases) {
        engine = TrainEngine {};
        at(c.ev);
        ASSERT_NE(train("a"), nullptr);
        // The streamed command, or "-", tells failing rows apart because the cases carry no names.
        EXPECT_EQ(train("a")->label, c.label) << c.ev.e.cmd.value_or("-");
        EXPECT_EQ(train("a")->commandKind, c.kind) << c.label;
    }
}

TEST_F(EngineTest, AgentSessionFromStartToEnd)
{
    // An agent's start keeps it hidden, with no platform and no title; a title sent on the start
    // is dropped.
    at(Ev(N::start, "s1", t0, "claude").folder("/home/u/proj").title("ignored"));
    const Train* t = train("s1");
    EXPECT_TRUE(t->isAgent);
    EXPECT_FALSE(t->visible);
    EXPECT_FALSE(t->platform);
    EXPECT_FALSE(t->title);
    EXPECT_EQ(t->status, TrainStatus::boarding);

    // The first resume shows the train, gives it platform 1, starts the run clock at the resume's
    // time and takes the title.
    at(Ev(N::resume, "s1", t0 + 5'000, "claude").title("Fix the parser"));
    t = train("s1");
    EXPECT_TRUE(t->visible);
    EXPECT_EQ(t->status, TrainStatus::onTime);
    EXPECT_EQ(t->platform, 1);
    EXPECT_EQ(t->runStart, t0 + 5'000);
    EXPECT_EQ(t->title, "Fix the parser");

    at(Ev(N::activity, "s1", t0 + 6'000, "claude").note("Editing main.cpp"));
    EXPECT_EQ(train("s1")->activity, "Editing main.cpp");

    // A wait from a shown agent makes a wait call, and a note other than the question marker is
    // kept as sent.
    EXPECT_EQ(at(Ev(N::wait, "s1", t0 + 7'000, "claude").note("Claude needs your permission to use Bash")),
        std::vector {call("s1", Outcome::wait, 1, CommandKind::command, true)});
    t = train("s1");
    EXPECT_TRUE(engine.isWaiting("s1"));
    EXPECT_EQ(t->waitingSince, t0 + 7'000);
    EXPECT_EQ(t->note, "Claude needs your permission to use Bash");

    // A resume with a cause hands the run back without restarting it, so runStart stays at 5 s and
    // the wait ends.
    at(Ev(N::resume, "s1", t0 + 8'000, "claude").cause("handback"));
    EXPECT_FALSE(engine.isWaiting("s1"));
    EXPECT_EQ(train("s1")->runStart, t0 + 5'000);
    EXPECT_FALSE(train("s1")->waitingSince);

    // A later prompt without a cause begins a new run.
    at(Ev(N::resume, "s1", t0 + 20'000, "claude"));
    EXPECT_EQ(train("s1")->runStart, t0 + 20'000);

    // This run began at 20 s, so the stop comes 180,000 ms in, past the 120,000 ms departure
    // threshold, and it is spoken.
    EXPECT_EQ(at(Ev(N::stop, "s1", t0 + 200'000, "claude").exit(0)),
        std::vector {call("s1", Outcome::departed, 1, CommandKind::command, true)});
    t = train("s1");
    EXPECT_EQ(t->status, TrainStatus::departed);
    EXPECT_TRUE(t->holdsPlatform); // agents keep their number until the session ends

    at(Ev(N::end, "s1", t0 + 201'000, "claude"));
    EXPECT_EQ(train("s1"), nullptr);
}

TEST_F(EngineTest, RestartOfAVisibleAgentKeepsPlatformAndTitle)
{
    // s1 holds platform 1, so s2 gets 2. A later start of either visible agent keeps its platform
    // and title but puts it back to boarding.
    agentRunning("s1", t0);
    at(Ev(N::resume, "s1", t0, "claude").title("T"));
    agentRunning("s2", t0);
    at(Ev(N::start, "s2", t0 + 1'000, "claude"));
    EXPECT_TRUE(train("s2")->visible);
    EXPECT_EQ(train("s2")->platform, 2);
    at(Ev(N::start, "s1", t0 + 1'000, "claude"));
    EXPECT_EQ(train("s1")->platform, 1);
    EXPECT_EQ(train("s1")->title, "T");
    EXPECT_EQ(train("s1")->status, TrainStatus::boarding);
}

TEST_F(EngineTest, AgentFailuresAreNeverQuick)
{
    // Even a 100 ms agent run reports a failure without a quickFail silence. Exit 130 becomes
    // stopped with no call. In every case the agent keeps its platform.
    const struct
    {
        std::int64_t exit;
        TrainStatus status;
        std::vector<Candidate> calls;
    } cases[] = {
        {1, TrainStatus::cancelled, {call("s1", Outcome::cancelled, 1, CommandKind::command, true)}},
        {-1, TrainStatus::cancelled, {call("s1", Outcome::cancelled, 1, CommandKind::command, true)}},
        {130, TrainStatus::stopped, {}},
    };
    for (const auto& c : cases) {
        engine = TrainEngine {};
        agentRunning("s1", t0);
        EXPECT_EQ(at(Ev(N::stop, "s1", t0 + 100, "claude").exit(c.exit)), c.calls) << c.exit;
        EXPECT_EQ(train("s1")->status, c.status);
        EXPECT_TRUE(train("s1")->holdsPlatform);
    }
}

TEST_F(EngineTest, InvisibleAgentIgnoresStop)
{
    at(Ev(N::start, "s1", t0, "claude"));
    // A stop for an agent that was never shown changes nothing, even after 500 s with a failing
    // exit.
    EXPECT_TRUE(at(Ev(N::stop, "s1", t0 + 500'000, "claude").exit(1)).empty());
    EXPECT_FALSE(train("s1")->visible);
    EXPECT_EQ(train("s1")->status, TrainStatus::boarding);
    // Unknown shell ids are ignored too.
    EXPECT_TRUE(at(Ev(N::stop, "nobody", t0, "shell").exit(1)).empty());
    EXPECT_EQ(train("nobody"), nullptr);
}

TEST_F(EngineTest, QuestionsCountOnlyOnceTheRunIsAMinuteOld)
{
    agentRunning("s1", t0);
    // A wait noting "question" counts only once the run is at least a minute old. At 30 s it is
    // dropped and leaves the status and note untouched; at 90 s it becomes a call and its note is
    // replaced by a fixed phrase.
    EXPECT_TRUE(at(Ev(N::wait, "s1", t0 + 30'000, "claude").note("question")).empty());
    EXPECT_EQ(train("s1")->status, TrainStatus::onTime);
    EXPECT_FALSE(train("s1")->note);

    EXPECT_EQ(at(Ev(N::wait, "s1", t0 + 90'000, "claude").note("question")).size(), 1u);
    EXPECT_EQ(train("s1")->note, "asks you a question");

    // A question for an unknown session is ignored.
    EXPECT_TRUE(at(Ev(N::wait, "ghost", t0 + 90'000, "claude").note("question")).empty());
    EXPECT_EQ(train("ghost"), nullptr);
}

TEST_F(EngineTest, StopWithAQuestionWaitsForTheUser)
{
    agentRunning("s1", t0);
    // Too early: it finishes as a plain stop.
    at(Ev(N::stop, "s1", t0 + 30'000, "claude").note("question"));
    EXPECT_EQ(train("s1")->status, TrainStatus::departed);

    // A resume without a cause starts a new run at 40 s, so the stop at 110 s is 70 s into it and
    // its question counts.
    at(Ev(N::resume, "s1", t0 + 40'000, "claude"));
    at(Ev(N::activity, "s1", t0 + 41'000, "claude").note("Thinking"));
    EXPECT_EQ(at(Ev(N::stop, "s1", t0 + 110'000, "claude").note("question")),
        std::vector {call("s1", Outcome::wait, 1, CommandKind::command, true)});
    const Train* t = train("s1");
    // The question turns the stop into a wait: the status becomes TrainStatus::ferrovel, the
    // activity is cleared and the train is not marked finished.
    EXPECT_EQ(t->status, TrainStatus::ferrovel);
    EXPECT_EQ(t->note, "asks you a question");
    EXPECT_EQ(t->waitingSince, t0 + 110'000);
    EXPECT_FALSE(t->activity);
    EXPECT_FALSE(t->finishedAt);
    // Already waiting: no second call.
    EXPECT_TRUE(at(Ev(N::stop, "s1", t0 + 120'000, "claude").note("question")).empty());
    EXPECT_EQ(train("s1")->waitingSince, t0 + 110'000);
}

TEST_F(EngineTest, RepeatedAsksWithinThreeMinutesAreSilenced)
{
    // A new ask that comes within 180,000 ms of the last spoken ask is still a call but carries
    // repeatAsk; the rows check both sides of the boundary, at 179,999 and 180,000.
    const struct
    {
        Ms gap;
        std::optional<Silence> silence;
    } cases[] = {{100'000, Silence::repeatAsk}, {179'999, Silence::repeatAsk}, {180'000, std::nullopt},
        {200'000, std::nullopt}};
    for (const auto& c : cases) {
        engine = TrainEngine {};
        agentRunning("s1", t0);
        ASSERT_EQ(at(Ev(N::wait, "s1", t0 + 1'000, "claude")).size(), 1u);
        // Already waiting: no call at all.
        EXPECT_TRUE(at(Ev(N::wait, "s1", t0 + 2'000, "claude").note("again")).empty());
        EXPECT_EQ(train("s1")->note, "again");
        // A resume with a cause ends the wait, so the next wait counts as a fresh ask.
        at(Ev(N::resume, "s1", t0 + 3'000, "claude").cause("tool"));
        // The gap is measured from the first ask at 1 s, not from the resume at 3 s.
        const auto calls = at(Ev(N::wait, "s1", t0 + 1'000 + c.gap, "claude"));
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].silence, c.silence) << c.gap;
        // A silenced repeat does not move the reference point.
        EXPECT_EQ(train("s1")->lastAskAt, c.silence ? t0 + 1'000 : t0 + 1'000 + c.gap);
    }
}

TEST_F(EngineTest, BackgroundStopAndActivityRevival)
{
    agentRunning("s1", t0);
    at(Ev(N::activity, "s1", t0 + 1'000, "claude").note("Running tests"));
    // A background stop makes no call and keeps the run going, but it clears the activity.
    EXPECT_TRUE(at(Ev(N::stop, "s1", t0 + 2'000, "claude").cause("background")).empty());
    const Train* t = train("s1");
    EXPECT_EQ(t->status, TrainStatus::onTime);
    EXPECT_TRUE(t->background);
    EXPECT_FALSE(t->activity);

    at(Ev(N::activity, "s1", t0 + 3'000, "claude").note("Still testing"));
    EXPECT_EQ(train("s1")->activity, "Still testing");
    // A resume of a background run continues it.
    at(Ev(N::resume, "s1", t0 + 4'000, "claude"));
    EXPECT_EQ(train("s1")->runStart, t0);

    at(Ev(N::stop, "s1", t0 + 5'000, "claude").exit(0));
    EXPECT_EQ(train("s1")->status, TrainStatus::departed);
    // Activity after a finished stop revives the run as background and clears finishedAt.
    at(Ev(N::activity, "s1", t0 + 6'000, "claude"));
    t = train("s1");
    EXPECT_EQ(t->status, TrainStatus::onTime);
    EXPECT_TRUE(t->background);
    EXPECT_FALSE(t->finishedAt);
    EXPECT_FALSE(t->activity); // an activity without a note clears it

    // Unknown ids: an agent's activity makes a train, a command's is ignored.
    at(Ev(N::activity, "new", t0, "claude").note("Reading"));
    // s1 holds platform 1, so the new agent gets 2.
    EXPECT_EQ(train("new")->platform, 2);
    at(Ev(N::activity, "cmd", t0, "shell").note("x"));
    EXPECT_EQ(train("cmd"), nullptr);
}

TEST_F(EngineTest, PlatformsAreLowestFreeAndFinishedCommandsReleaseThem)
{
    // Only nine numbers exist: ten starts fill 1 to 9 and leave the tenth train without one.
    for (int i = 1; i <= 10; ++i)
        at(Ev(N::start, "t" + std::to_string(i), t0 + i, "ci"));
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(train("t" + std::to_string(i))->platform, i);
    EXPECT_FALSE(train("t10")->platform);

    at(Ev(N::stop, "t3", t0 + 20'000, "ci").exit(0));
    EXPECT_EQ(train("t3")->platform, 3); // the row still shows it
    // Number 3 is the only free one, so the new train shares it with the finished row that still
    // shows it.
    at(Ev(N::start, "t11", t0 + 21'000, "ci"));
    EXPECT_EQ(train("t11")->platform, 3);

    // The finished train coming back must not share the number now held by another.
    at(Ev(N::start, "t3", t0 + 22'000, "ci"));
    EXPECT_NE(train("t3")->platform, 3);
    EXPECT_FALSE(train("t3")->platform); // all nine are held again
    // Ending t1 frees 1, and the revived t3 takes it as the lowest free number.
    at(Ev(N::end, "t1", t0 + 23'000, "ci"));
    at(Ev(N::resume, "t3", t0 + 24'000, "ci"));
    EXPECT_EQ(train("t3")->platform, 1);
}

TEST_F(EngineTest, NewTrainsTakeANumberNoRowShowsBeforeSharingOne)
{
    for (int i = 1; i <= 5; ++i)
        at(Ev(N::start, "t" + std::to_string(i), t0 + i, "ci"));
    at(Ev(N::stop, "t1", t0 + 10'000, "ci").exit(0));
    at(Ev(N::stop, "t2", t0 + 10'001, "ci").exit(1));
    ASSERT_EQ(train("t1")->platform, 1);
    ASSERT_EQ(train("t2")->platform, 2);

    // 1 and 2 are free but still on the board: new trains, commands and agents alike, go past them.
    at(Ev(N::start, "n1", t0 + 11'000, "ci"));
    EXPECT_EQ(train("n1")->platform, 6);
    // A wait for an unknown agent creates its train.
    at(Ev(N::wait, "a1", t0 + 12'000, "claude"));
    EXPECT_EQ(train("a1")->platform, 7);
    // A failing stop for an unknown agent also creates its train, and the call already carries the
    // new number.
    const auto calls = at(Ev(N::stop, "s1", t0 + 13'000, "claude").exit(1));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].platform, 8); // the voice names the number the row shows
    at(Ev(N::start, "n2", t0 + 14'000, "ci"));
    EXPECT_EQ(train("n2")->platform, 9);
    // Every free number is on the board now: the lowest free one is shared.
    at(Ev(N::start, "n3", t0 + 15'000, "ci"));
    EXPECT_EQ(train("n3")->platform, 1);

    // Once a finished row has left the board its number is free like any other.
    engine = TrainEngine {};
    at(Ev(N::start, "a", t0, "ci"));
    at(Ev(N::start, "b", t0 + 1, "ci"));
    at(Ev(N::stop, "a", t0 + 2, "ci").exit(0));
    at(Ev(N::start, "c", t0 + 3, "ci"));
    // Number 1 is free but still shown on a's finished row, so c takes 3.
    EXPECT_EQ(train("c")->platform, 3);
    // Ticking expiryMs after a's stop drops its finished row from the board.
    engine.tick(t0 + 2 + TrainEngine::expiryMs);
    ASSERT_EQ(train("a"), nullptr);
    at(Ev(N::start, "d", t0 + TrainEngine::expiryMs + 10, "ci"));
    EXPECT_EQ(train("d")->platform, 1);
}

TEST_F(EngineTest, ARowLeftOffAFullBoardShowsNoNumber)
{
    // Nine trains hold every number, so five more run without one; then the first finishes.
    for (int i = 1; i <= 14; ++i)
        at(Ev(N::start, "r" + std::to_string(i), t0 + i, "ci"));
    ASSERT_EQ(train("r9")->platform, 9);
    ASSERT_FALSE(train("r10")->platform);
    // r1 finishing frees 1 and r5 ending frees 5, which leaves thirteen shown trains.
    at(Ev(N::stop, "r1", t0 + 100, "ci").exit(0));
    at(Ev(N::end, "r5", t0 + 101, "ci"));
    // Thirteen visible trains: the finished one is off the board, so its number 1 is not on view.
    ASSERT_EQ(engine.rows(t0 + 101).front().id, "r2");
    at(Ev(N::start, "n", t0 + 102, "ci"));
    // Numbers 1 and 5 are both free and neither is on view, so the lowest, 1, is used.
    EXPECT_EQ(train("n")->platform, 1);
}

TEST_F(EngineTest, RevivedFinishedCommandMovesOffATakenPlatform)
{
    // Only when every free number is on the board can a new train take a finished row's number.
    const auto holdTwoToNine = [this](Ms at0) {
        for (int i = 2; i <= 9; ++i)
            at(Ev(N::start, "h" + std::to_string(i), at0 + i, "ci"));
    };
    // The same clash through a wait and a resume.
    for (const auto name : {N::wait, N::resume}) {
        engine = TrainEngine {};
        at(Ev(N::start, "a", t0, "ci"));
        holdTwoToNine(t0);
        at(Ev(N::stop, "a", t0 + 1'000, "ci").exit(0));
        // Only 1 is free and it still shows on a's row, so b shares it.
        at(Ev(N::start, "b", t0 + 2'000, "ci"));
        ASSERT_EQ(train("b")->platform, 1);
        // Ending h2 frees 2, the number a moves to when it revives.
        at(Ev(N::end, "h2", t0 + 2'500, "ci"));
        at(Ev(name, "a", t0 + 3'000, "ci"));
        EXPECT_TRUE(train("a")->holdsPlatform);
        EXPECT_EQ(train("a")->platform, 2);
    }
    // A shell command revived by a resume or by activity: it holds its number again only while free.
    for (const auto name : {N::resume, N::activity}) {
        for (const bool taken : {true, false}) {
            SCOPED_TRACE(std::string(rawValue(name)) + (taken ? " taken" : " free"));
            engine = TrainEngine {};
            at(Ev(N::start, "a", t0));
            engine.tick(t0 + 10'000); // shown after 10 s, on platform 1
            at(Ev(N::stop, "a", t0 + 11'000).exit(0));
            ASSERT_FALSE(train("a")->holdsPlatform);
            if (taken) {
                holdTwoToNine(t0 + 11'000);
                at(Ev(N::start, "b", t0 + 12'000, "ci"));
                ASSERT_EQ(train("b")->platform, 1);
                at(Ev(N::end, "h2", t0 + 12'500, "ci"));
            }
            // The note gives the activity some content. In both cases the revived command holds a
            // number again: 2 when b has taken 1, otherwise its own 1.
            at(Ev(name, "a", t0 + 13'000).note("more"));
            EXPECT_EQ(train("a")->status, TrainStatus::onTime);
            EXPECT_TRUE(train("a")->holdsPlatform);
            EXPECT_EQ(train("a")->platform, taken ? 2 : 1);
        }
    }
}

TEST_F(EngineTest, EndRemovesWhateverTheStatus)
{
    // End removes a waiting agent and a boarding command alike, which leaves the engine empty.
    agentRunning("s1", t0);
    at(Ev(N::wait, "s1", t0 + 1, "claude"));
    at(Ev(N::start, "c", t0, "shell"));
    at(Ev(N::end, "s1", t0 + 2, "claude"));
    at(Ev(N::end, "c", t0 + 2, "shell"));
    EXPECT_TRUE(engine.trains().empty());
}

TEST_F(EngineTest, BookkeepingUsesTheCallersClock)
{
    // apply() takes the clock apart from the event's ts. lastEvent, lastNow and finishedAt use the
    // caller's now, while runMs comes from the event times (5,000).
    const Ms now = t0 + 999'999;
    engine.apply(Ev(N::start, "c", t0, "ci"), now);
    EXPECT_EQ(train("c")->lastEvent, now);
    EXPECT_EQ(engine.lastNow(), now);
    engine.apply(Ev(N::stop, "c", t0 + 5'000, "ci").exit(0), now + 1);
    EXPECT_EQ(train("c")->finishedAt, now + 1);
    EXPECT_EQ(train("c")->runMs, 5'000);
    // Even an ignored event keeps a known train alive.
    engine.apply(Ev(N::wait, "c", t0, "ci").note("question"), now + 2);
    EXPECT_EQ(train("c")->lastEvent, now + 2);
}

TEST_F(EngineTest, ExtremeEventTimesSaturate)
{
    // Run ages, gaps and spans at the extreme Ms values must saturate rather than overflow.
    constexpr Ms lo = std::numeric_limits<Ms>::min();
    constexpr Ms hi = std::numeric_limits<Ms>::max();
    agentRunning("s1", hi);
    // A run that starts at the maximum and asks at the minimum counts as less than a minute old,
    // so the question is dropped.
    EXPECT_TRUE(at(Ev(N::wait, "s1", lo, "claude").note("question")).empty());
    // A plain wait needs no run age, so it is a call.
    EXPECT_EQ(at(Ev(N::wait, "s1", lo, "claude")).size(), 1u);
    at(Ev(N::resume, "s1", lo, "claude").cause("tool"));
    // The gap from the minimum to the maximum saturates well above 180,000 ms, so the ask is not
    // silenced.
    EXPECT_EQ(at(Ev(N::wait, "s1", hi, "claude"))[0].silence, std::nullopt);

    at(Ev(N::start, "c", lo, "ci"));
    engine.apply(Ev(N::stop, "c", hi, "ci").exit(0), 0);
    // The span from the minimum to the maximum saturates at the maximum.
    EXPECT_EQ(train("c")->runMs, hi);
    at(Ev(N::start, "d", hi, "ci"));
    engine.apply(Ev(N::stop, "d", lo, "ci").exit(1), hi);
    // A stop timed before its start gives a run of 0 rather than a negative one.
    EXPECT_EQ(train("d")->runMs, 0);

    // Deadlines, ticks and rows must still work at both extremes, and the row count stays within
    // maxRows.
    EXPECT_TRUE(engine.nextDeadline(0).has_value());
    engine.tick(lo);
    engine.tick(hi);
    EXPECT_TRUE(engine.rows(lo).size() <= TrainEngine::maxRows);
}

TEST_F(EngineTest, TrainAndRowKeepTheLatestTerminalPlace)
{
    TerminalInfo first;
    first.pid = 100;
    TerminalInfo second;
    second.pid = 200;
    second.pane = "%3";

    // Terminal info follows the latest event that carries it. Events without it keep the earlier
    // value, and rows copy the train's value.
    at(Ev(N::start, "a1", t0, "claude").folder("/p").term(first));
    at(Ev(N::resume, "a1", t0 + 1'000, "claude"));
    EXPECT_EQ(train("a1")->term, first) << "an event without a place keeps the one before";
    at(Ev(N::wait, "a1", t0 + 2'000, "claude").term(second));
    EXPECT_EQ(train("a1")->term, second);
    at(Ev(N::start, "a1", t0 + 3'000, "claude").folder("/p"));
    EXPECT_EQ(train("a1")->term, second) << "a new start without a place keeps the latest";
    ASSERT_EQ(engine.rows(t0 + 3'000).size(), 1u);
    EXPECT_EQ(engine.rows(t0 + 3'000)[0].term, second);
}
