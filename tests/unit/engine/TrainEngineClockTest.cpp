/*
 * Checks the time-driven side of TrainEngine and its static text helpers. EngineTest applies each
 * event at its own timestamp through at, with the Berlin offset set. engine.apply is called
 * directly where the apply time must differ from the event's. tick ends boarding, shows long shell
 * commands, drops finished trains and returns the ids of stale ones. nextDeadline names the
 * earliest such change, rows picks, orders and fills what the board shows, and sub, hhmm, cut and
 * waitText build the row text.
 */
#include "EngineFixture.h"

using namespace ferrovel;
using ferrovel::testing::berlinOffsetSeconds;
using ferrovel::testing::EngineTest;
using ferrovel::testing::Ev;
using ferrovel::testing::t0;
using N = Event::Name;

TEST_F(EngineTest, TickEndsBoardingAndShowsLongShellCommands)
{
    at(Ev(N::start, "ci", t0, "ci"));
    at(Ev(N::start, "sh", t0, "shell").cmd("sleep 60"));
    at(Ev(N::start, "ag", t0, "claude"));

    // Boarding and the hidden shell both last until 10 s after start, so one ms short of that
    // changes nothing and reports nothing.
    EXPECT_TRUE(engine.tick(t0 + 9'999).empty());
    EXPECT_EQ(train("ci")->status, TrainStatus::boarding);
    EXPECT_FALSE(train("sh")->visible);

    // At 10 s the ci train turns on time, and the still-running shell command becomes a visible
    // row holding platform 2.
    engine.tick(t0 + 10'000);
    EXPECT_EQ(engine.lastNow(), t0 + 10'000);
    EXPECT_EQ(train("ci")->status, TrainStatus::onTime);
    const Train* sh = train("sh");
    EXPECT_TRUE(sh->visible);
    EXPECT_TRUE(sh->holdsPlatform);
    EXPECT_EQ(sh->platform, 2);
    EXPECT_EQ(sh->status, TrainStatus::onTime);
    // The clock never shows a hidden agent.
    EXPECT_FALSE(train("ag")->visible);
    EXPECT_EQ(train("ag")->status, TrainStatus::boarding);
}

TEST_F(EngineTest, TickExpiresFinishedTrainsAndReportsStaleOnes)
{
    at(Ev(N::start, "done", t0, "ci"));
    engine.apply(Ev(N::stop, "done", t0 + 1'000, "ci").exit(0), t0 + 1'000);
    at(Ev(N::start, "ag", t0, "claude"));
    at(Ev(N::start, "sh", t0, "shell"));
    engine.tick(t0 + 10'000);

    // A finished train stays until 300 s after its stop at t0 + 1 s, so it is still there 299'999
    // ms after the stop.
    EXPECT_TRUE(engine.tick(t0 + 1'000 + 299'999).empty());
    EXPECT_NE(train("done"), nullptr);
    EXPECT_TRUE(engine.tick(t0 + 1'000 + 300'000).empty()); // expiry is not reported
    EXPECT_EQ(train("done"), nullptr);

    // Stale trains are returned by id and removed: the agent 7'200'000 ms after its start, the
    // shell command 43'200'000 ms after its start.
    EXPECT_TRUE(engine.tick(t0 + 7'199'999).empty());
    EXPECT_EQ(engine.tick(t0 + 7'200'000), std::vector<std::string> {"ag"});
    EXPECT_TRUE(engine.tick(t0 + 43'199'999).empty());
    EXPECT_EQ(engine.tick(t0 + 43'200'000), std::vector<std::string> {"sh"});
    EXPECT_TRUE(engine.trains().empty());
}

TEST_F(EngineTest, NextDeadlineIsTheEarliestPendingChange)
{
    EXPECT_FALSE(engine.nextDeadline(t0));

    at(Ev(N::start, "c", t0, "ci"));
    // The stop is applied at t0 + 5 s although it is stamped t0 + 1 s. Expiry counts from the
    // apply time, so the deadline is 5'000 + 300'000.
    engine.apply(Ev(N::stop, "c", t0 + 1'000, "ci").exit(0), t0 + 5'000);
    EXPECT_EQ(engine.nextDeadline(0), t0 + 5'000 + 300'000);

    at(Ev(N::start, "b", t0 + 100'000, "ci"));
    // The new train's boarding ends at 100'000 + 10'000, before the expiry, so that is the
    // deadline until tick passes it.
    EXPECT_EQ(engine.nextDeadline(0), t0 + 110'000);
    engine.tick(t0 + 110'000);
    EXPECT_EQ(engine.nextDeadline(0), t0 + 305'000);

    TrainEngine hidden;
    // The hidden shell's reveal counts from its event time, giving t0 + 10'000. The agent's
    // staleness counts from the apply time, giving t0 + 50 + 7'200'000.
    hidden.apply(Ev(N::start, "s", t0, "shell"), t0 + 50);
    EXPECT_EQ(hidden.nextDeadline(0), t0 + 10'000);
    TrainEngine agent;
    agent.apply(Ev(N::start, "a", t0, "claude"), t0 + 50);
    EXPECT_EQ(agent.nextDeadline(0), t0 + 50 + 7'200'000);
}

TEST_F(EngineTest, RowsKeepTwelveDroppingFinishedFirstThenLatest)
{
    // Thirteen running trains start one second apart. The board holds twelve, so with none
    // finished the latest, t112, is left out.
    for (int i = 0; i < 13; ++i)
        at(Ev(N::start, "t" + std::to_string(100 + i), t0 + i * 1'000, "ci"));
    auto rows = engine.rows();
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows.front().id, "t100");
    EXPECT_EQ(rows.back().id, "t111");

    // Two trains finish, but one row must still go: t100 leaves, t101 stays and t112 comes in.
    at(Ev(N::stop, "t100", t0 + 20'000, "ci").exit(0));
    at(Ev(N::stop, "t101", t0 + 20'000, "ci").exit(1));
    rows = engine.rows();
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows.front().id, "t101");
    EXPECT_EQ(rows.back().id, "t112");
}

TEST_F(EngineTest, RowsAreOrderedByStartThenId)
{
    at(Ev(N::start, "b", t0, "ci"));
    at(Ev(N::start, "a", t0, "ci"));
    // a and b share a start and sort by id. 0 starts later, so it comes last despite its id. The
    // hidden shell starts earliest but has no row.
    at(Ev(N::start, "0", t0 + 1, "ci"));
    at(Ev(N::start, "hidden", t0 - 1, "shell"));
    std::vector<std::string> ids;
    for (const auto& r : engine.rows())
        ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<std::string> {"a", "b", "0"}));
}

TEST_F(EngineTest, RowFieldsForEachKindOfTrain)
{
    at(Ev(N::start, "c", t0, "ci").cmd("make -j8").label("Build"));
    engine.apply(Ev(N::stop, "c", t0 + 20'000, "ci").exit(2), t0 + 20'000);
    agentRunning("s1", t0 + 60'000);
    at(Ev(N::wait, "s1", t0 + 61'000, "claude").note("Claude wants to run tests"));

    // Both trains show, because the cancelled command keeps its row.
    const auto rows = engine.rows(t0 + 62'000);
    ASSERT_EQ(rows.size(), 2u);
    BoardRow cmd;
    cmd.id = "c";
    // t0 at the Berlin offset.
    cmd.time = "23:13";
    cmd.destination = "Build";
    // The command followed by its non-zero exit code.
    cmd.sub = "make -j8 · exit 2";
    cmd.platform = "1";
    cmd.status = TrainStatus::cancelled;
    cmd.startedAt = t0;
    cmd.command = "make -j8";
    EXPECT_EQ(rows[0], cmd);

    BoardRow agent;
    agent.id = "s1";
    agent.time = "23:14";
    // The base name of the agent's folder.
    agent.destination = "proj";
    // The waitText of the note, with the leading agent name dropped.
    agent.sub = "claude · wants to run tests";
    agent.platform = "2"; // free is 1, but the cancelled command's row still shows it
    agent.status = TrainStatus::ferrovel;
    agent.startedAt = t0 + 60'000;
    agent.waitingSince = t0 + 61'000;
    EXPECT_EQ(rows[1], agent);
}

TEST_F(EngineTest, AgentRowsWithOneDestinationAreTold)
{
    // Both agents are bound for proj. The titled one is told apart by its quoted title, the other
    // by session-, the first eight characters of its id.
    agentRunning("session-aaaa-1111", t0);
    at(Ev(N::resume, "session-aaaa-1111", t0, "claude").title("Fix bug"));
    agentRunning("session-bbbb-2222", t0 + 1);
    at(Ev(N::start, "sh1", t0, "ci").label("proj"));
    at(Ev(N::start, "other", t0, "ci").label("other"));
    at(Ev(N::start, "other2", t0, "ci").label("other"));

    const auto rows = engine.rows(t0 + 30'000);
    std::map<std::string, BoardRow> byId;
    for (const auto& r : rows)
        byId[r.id] = r;
    EXPECT_EQ(byId["session-aaaa-1111"].disambiguator, "\"Fix bug\"");
    EXPECT_EQ(byId["session-aaaa-1111"].sub, "claude · \"Fix bug\" · working · <1 min");
    EXPECT_EQ(byId["session-bbbb-2222"].disambiguator, "session-");
    EXPECT_EQ(byId["session-bbbb-2222"].sub, "claude · session- · working · <1 min");
    EXPECT_FALSE(byId["sh1"].disambiguator); // only agents get one
    EXPECT_FALSE(byId["other"].disambiguator);
}

TEST(TrainEngineText, SubLines)
{
    Train agent;
    agent.isAgent = true;
    agent.src = "claude";
    agent.runStart = t0;
    // Copies the base agent, sets a status and applies one change.
    auto with = [&](TrainStatus s, auto change) {
        Train t = agent;
        t.status = s;
        change(t);
        return t;
    };
    auto none = [](Train&) {};
    const struct
    {
        Train train;
        Ms now;
        std::optional<std::string> tag;
        std::string want;
    } cases[] = {
        {with(TrainStatus::departed, [](Train& t) { t.runMs = 29'999; }), t0, {}, "claude · done in <1 min"},
        {with(TrainStatus::departed, [](Train& t) { t.runMs = 90'000; }), t0, {}, "claude · done in 2 min"},
        {with(TrainStatus::departed, [](Train& t) { t.runMs = 150'000; }), t0, {}, "claude · done in 3 min"},
        {with(TrainStatus::departed, none), t0, "x", "claude · x · done in <1 min"},
        {with(TrainStatus::onTime, none), t0 + 59'000, {}, "claude · working · <1 min"},
        {with(TrainStatus::onTime, none), t0 - 120'000, {}, "claude · working · <1 min"},
        {with(TrainStatus::boarding, [](Train& t) { t.activity = "Reading"; }), t0 + 150'000, {},
            "claude · Reading · 2 min"},
        {with(TrainStatus::onTime, [](Train& t) { t.background = true, t.activity = "x"; }), t0 + 60'000, {},
            "claude · background · 1 min"},
        {with(TrainStatus::onTime,
             [](Train& t) { t.activity = "Searching the repository for every caller of the parser"; }),
            t0, {}, "claude · Searching the repository for every… · <1 min"},
        {with(TrainStatus::ferrovel, none), t0, {}, "claude · asks permission"},
        {with(TrainStatus::cancelled, [](Train& t) { t.exitCode = 1; }), t0, {}, "claude · working · <1 min"},
    };
    // Finished runs round runMs to the nearest minute, halves up: 29'999 shows <1 min, 90'000
    // shows 2 and 150'000 shows 3. Running time counts whole minutes since runStart: 59 s shows <1
    // min, 150 s shows 2, and a now before the start also shows <1 min. background wins over an
    // activity, a long activity is cut with an ellipsis, and a waiting agent shows its wait text.
    for (const auto& c : cases)
        EXPECT_EQ(TrainEngine::sub(c.train, c.now, c.tag), c.want);

    Train cmd;
    cmd.src = "shell";
    cmd.cmd = "cargo build";
    cmd.status = TrainStatus::cancelled;
    cmd.exitCode = 1;
    EXPECT_EQ(TrainEngine::sub(cmd, 0, std::nullopt), "cargo build · exit 1");
    // An interrupted command shows its exit code just as a cancelled one does.
    cmd.status = TrainStatus::stopped;
    cmd.exitCode = 130;
    EXPECT_EQ(TrainEngine::sub(cmd, 0, std::nullopt), "cargo build · exit 130");
    cmd.status = TrainStatus::departed;
    cmd.exitCode = 0;
    // A command that ran clean shows only the command, without the tag.
    EXPECT_EQ(TrainEngine::sub(cmd, 0, "tag"), "cargo build");
    cmd.cmd.reset();
    // With no command, the source name stands in.
    EXPECT_EQ(TrainEngine::sub(cmd, 0, std::nullopt), "shell");
    cmd.cmd = std::string(58, 'x') + "ééé";
    // Commands are cut to 60 characters, each é counting as one, and no ellipsis is added.
    EXPECT_EQ(TrainEngine::sub(cmd, 0, std::nullopt), std::string(58, 'x') + "éé");
}

TEST(TrainEngineText, Hhmm)
{
    // Berlin: winter time is UTC+1, summer time UTC+2.
    const auto hhmm = [](Ms instant) { return TrainEngine::hhmm(instant, berlinOffsetSeconds(instant)); };
    EXPECT_EQ(hhmm(t0), "23:13");
    EXPECT_EQ(hhmm(1'720'000'000'000), "11:46"); // 2024-07-03 09:46:40 UTC
    EXPECT_EQ(hhmm(1'741'336'500'000), "09:35"); // 08:35 UTC in March
    // One ms before the epoch is 23:59 UTC, which reads 00:59 at the one-hour offset.
    EXPECT_EQ(hhmm(-1), "00:59"); // one ms before the epoch
    EXPECT_EQ(hhmm(0), "01:00");
    // Even the extreme instants give five characters.
    EXPECT_EQ(hhmm(std::numeric_limits<Ms>::min()).size(), 5u);
    EXPECT_EQ(TrainEngine::hhmm(std::numeric_limits<Ms>::max(), 14 * 3600).size(), 5u);
    // Offset 0 gives UTC, one hour behind Berlin at t0.
    EXPECT_EQ(TrainEngine::hhmm(t0, 0), "22:13");
    EXPECT_EQ(TrainEngine::hhmm(t0, -(9 * 3600 + 30 * 60)), "12:43"); // half-hour zones
    // One second past the epoch minus a minute wraps back to 23:59 the day before.
    EXPECT_EQ(TrainEngine::hhmm(1'000, -60), "23:59");
}

TEST(TrainEngineText, Cut)
{
    const std::string sentence
        = "The quick brown fox jumps over the lazy dog, then keeps running far away now";
    const struct
    {
        std::string text;
        std::size_t max;
        std::string want;
    } cases[] = {
        {"short", 40, "short"},
        {std::string(40, 'a'), 40, std::string(40, 'a')},
        {sentence, 40, "The quick brown fox jumps over the lazy…"},
        {sentence, 46, "The quick brown fox jumps over the lazy dog…"}, // trailing comma goes
        {"one two three", 7, "one…"},
        {"one two three", 8, "one two…"}, // the character after head is a space
        {"one two. three", 9, "one two…"}, // the character after head is a space: head kept, then "." drops
        {std::string(50, 'w'), 40, std::string(39, 'w') + "…"},
        {"ab", 1, "…"},
        {"ab", 0, ""},
        {"día día día día", 8, "día día…"},
        {"👍🏽👍🏽👍🏽", 2, "👍🏽…"},
    };
    // cut keeps at most max characters, the ellipsis included. If the character after the kept
    // head is not a space, it backs off to the last space: one two three at 7 becomes one….
    // Trailing spaces and punctuation are dropped before the ellipsis. A single word that is too
    // long is cut hard, max 1 leaves only the ellipsis, and 0 leaves nothing. Accented letters
    // count once, and an emoji keeps its skin-tone modifier.
    for (const auto& c : cases)
        EXPECT_EQ(TrainEngine::cut(c.text, c.max), c.want) << c.text << " / " << c.max;
}

TEST(TrainEngineText, WaitText)
{
    const struct
    {
        std::optional<std::string> note;
        std::string want;
    } cases[] = {
        {std::nullopt, "asks permission"},
        {"   \n\t ", "asks permission"},
        {"", "asks permission"},
        {"Claude needs your permission to use Bash", "needs your permission to use Bash"},
        {"  Claude Wants input  ", "wants input"},
        {"Claude has a plan for you to review", "has a plan for you to review"},
        {"Please confirm", "please confirm"},
        {"API key missing", "API key missing"},
        {"X", "X"},
        {"Ähnliche Datei", "ähnliche Datei"},
        {"Claude", "claude"},
        {"CLAUDE needs", "CLAUDE needs"},
        {"Qwen Code needs your permission to use run_shell_command",
            "needs your permission to use run_shell_command"},
        {"Copilot has a question for you", "has a question for you"},
        {std::string(200, 'a'), std::string(89, 'a') + "…"},
    };
    // waitText trims the note, and an empty or blank note reads asks permission. A leading agent
    // name, here Claude, Qwen Code or Copilot, is dropped. The first letter is lowered unless it
    // stands alone or a capital follows it, as in X, API and CLAUDE. Claude on its own is kept but
    // lowered. Long notes are cut to 90 characters, the ellipsis included.
    for (const auto& c : cases)
        EXPECT_EQ(TrainEngine::waitText(c.note), c.want) << c.note.value_or("<absent>");
}
