/*
 * Drives AppModel through AppModelFixture, which supplies a fake clock, preferences, a log, a
 * player and a notification sink. Each test builds JSON event lines with ev or agent and passes
 * them to handle, handleBatch or handleLines. It then advances the fake clock so the model's
 * timers fire and reads the outcome back from the UIModel, the log lines, DayStats stored in the
 * preferences, the player and the posted notifications. The timers involved are the minute clock,
 * the 3000 ms batch hold, the one-second counter save and the engine's deadline timer. Most tests
 * call start() before any event, because the minute clock and the announcer begin there. A last
 * test checks RealStation's offset lookup against the TZ environment variable.
 */
#include "AppModelFixture.h"
#include "core/Announcer.h"
#include "core/DayStats.h"
#include "shell/RealStation.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace ferrovel;
using namespace ferrovel::testing;

namespace {

// One event as the hooks write it. extra holds further "key":value pairs, with a leading comma.
Event ev(
    const char* name, const std::string& id, Ms ts, const std::string& extra = "", const char* src = "shell")
{
    // extra goes in just before the closing brace, so it must be empty or begin with a comma. For
    // example, ev("stop", "c", 100, R"(,"exit":2)") gives
    // {"v":1,"ts":100,"src":"shell","id":"c","event":"stop","exit":2}.
    return AppModelFixture::event(std::string(R"({"v":1,"ts":)") + std::to_string(ts) + R"(,"src":")" + src
        + R"(","id":")" + id + R"(","event":")" + name + "\"" + extra + "}");
}

Event agent(const char* name, const std::string& id, Ms ts, const std::string& extra = "")
{
    // Agent events differ from shell ones only by the added "kind":"agent" pair and their src
    // value.
    return ev(name, id, ts, R"(,"kind":"agent")" + extra, "claude");
}

bool hasLine(const std::vector<std::string>& lines, const std::string& prefix)
{
    // rfind with a start position of 0 can only match at index 0, so this is a starts-with test on
    // each log line.
    return std::any_of(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

int countLines(const std::vector<std::string>& lines, const std::string& prefix)
{
    // Uses the same starts-with test as hasLine, but counts the matching lines instead of stopping
    // at the first.
    return static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// A shell command that failed after running 20 s: a CANCELLED row and a call that is spoken by default.
void failLongCommand(AppModel& m, const std::string& id, Ms now)
{
    // Twenty seconds is well past the 3 s that the quick-failure case treats as quick. That makes
    // this call spoken rather than silent.
    m.handle(ev("start", id, now - 20'000, R"(,"cmd":"make")"));
    m.handle(ev("stop", id, now, R"(,"exit":2)"));
}

} // namespace

TEST(AppModel, StartsOnceWithItsLogLineAnnouncerAndMinuteClock)
{
    AppModelFixture f;
    // The second start() below must neither make a new announcer, nor log a second start line, nor
    // add a timer.
    f.model->start();
    Announcer* first = f.model->announcer();
    f.model->start();
    EXPECT_EQ(f.model->announcer(), first);
    EXPECT_EQ(countLines(f.logLines(), "Ferrovel started"), 1);
    EXPECT_EQ(f.clock.pendingTimers(), 1) << "only the minute clock runs";
    // The clip folder is made before the log writes anything; the support folder it brings along is
    // still the user's alone.
    const auto support = f.sharedDir().parent_path() / "support";
    // The folder is created during start(), not by the fixture.
    EXPECT_TRUE(std::filesystem::is_directory(support / "Clips"));
    for (const auto& folder : {support, support / "Clips"})
        EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all)
            << folder;
    // The fixture's clock reads 10:15 in its zone, so the clock text is pushed once during
    // start().
    EXPECT_EQ(f.model->ui().clock(), "10:15");
    EXPECT_FALSE(f.model->ui().dateText().empty());
}

TEST(AppModel, MinuteClockPushesJustAfterEachWholeMinute)
{
    AppModelFixture f; // 10:15:42.500
    f.model->start();
    // The clock is at 10:15:42.500, so the next whole minute is 17 500 ms away. The timer is set
    // 200 ms past it, which gives 17 700.
    EXPECT_EQ(f.clock.nextDueIn(), 17'700);
    // One millisecond short of the timer, the clock text has not turned yet.
    f.clock.advance(17'699);
    EXPECT_EQ(f.model->ui().clock(), "10:15");
    f.clock.advance(1);
    EXPECT_EQ(f.model->ui().clock(), "10:16");
    // After the first push the timer re-arms for a full minute, keeping the same 200 ms offset.
    EXPECT_EQ(f.clock.nextDueIn(), 60'000);
    f.clock.advance(60'000);
    EXPECT_EQ(f.model->ui().clock(), "10:17");
}

TEST(AppModel, EachCallGoesToTheVoiceOrSilentlyWithItsReason)
{
    struct Case
    {
        const char* name;
        std::function<void(AppModelFixture&)> setup;
        std::function<void(AppModel&, Ms now)> events;
        const char* expectedLine;
    };
    // Each case gets a fresh fixture. Its setup writes preferences before start() runs, and its
    // events are placed relative to the fixture's current time.
    const std::vector<Case> cases {
        {"engine's repeat ask stands even with every switch on", [](AppModelFixture&) {},
            [](AppModel& m, Ms now) {
                m.handle(agent("start", "a", now - 5000));
                m.handle(agent("resume", "a", now - 4000));
                // The agent waits, resumes after a tool, and waits again. The second wait is the
                // engine's repeat ask, which stays silent even with the default switches on.
                m.handle(agent("wait", "a", now - 3000));
                m.handle(agent("resume", "a", now - 2000, R"(,"cause":"tool")"));
                m.handle(agent("wait", "a", now));
            },
            "SILENT (repeat ask): "},
        {"a switched-off kind", [](AppModelFixture& f) { f.prefs.writeBool("voice.speakCancelled", false); },
            [](AppModel& m, Ms now) { failLongCommand(m, "c", now); }, "SILENT (off in settings): "},
        {"quiet hours",
            [](AppModelFixture& f) {
                f.prefs.writeBool("voice.quietHours", true);
                // Quiet hours are minutes since midnight, here 600 to 660, a range that contains
                // the fixture's 10:15.
                f.prefs.writeInteger("voice.quietStart", 10 * 60);
                f.prefs.writeInteger("voice.quietEnd", 11 * 60);
            },
            [](AppModel& m, Ms now) { failLongCommand(m, "c", now); }, "SILENT (quiet hours): "},
        {"a quick failure", [](AppModelFixture&) {},
            [](AppModel& m, Ms now) {
                // This run takes 3 s with exit 1, short enough to count as a quick failure.
                m.handle(ev("start", "q", now - 3000, R"(,"cmd":"false")"));
                m.handle(ev("stop", "q", now, R"(,"exit":1)"));
            },
            "SILENT (quick fail): "},
        {"an allowed call is held for the batch", [](AppModelFixture&) {},
            [](AppModel& m, Ms now) { failLongCommand(m, "c", now); }, "held: cancelled P1 until +3000ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppModelFixture f;
        c.setup(f);
        f.model->start();
        c.events(*f.model, f.clock.nowMs());
        EXPECT_TRUE(hasLine(f.logLines(), c.expectedLine)) << "log:\n"
                                                           << ::testing::PrintToString(f.logLines());
    }
}

TEST(AppModel, SpokenCallsCountAndPulseWhileSilentOnesOnlyPulse)
{
    AppModelFixture f;
    f.model->start();
    const UIModel& ui = f.model->ui();
    EXPECT_EQ(ui.lastTime(), "");
    EXPECT_FALSE(ui.lastSilence());

    // A quick failure is silent, yet it still pulses its train, records the silence reason and
    // sets the last-call time.
    f.model->handle(ev("start", "q", f.clock.nowMs() - 3000, R"(,"cmd":"false")"));
    f.model->handle(ev("stop", "q", f.clock.nowMs(), R"(,"exit":1)"));
    EXPECT_EQ(ui.pulse("q"), 1);
    EXPECT_EQ(ui.today().calls, 0);
    EXPECT_EQ(ui.lastSilence(), "QUICK FAIL");
    EXPECT_EQ(ui.lastTime(), "10:15");

    failLongCommand(*f.model, "c", f.clock.nowMs());
    // A held call has not pulsed yet. The pulse comes only when the batch is played, 3000 ms
    // later.
    EXPECT_EQ(ui.pulse("c"), 0) << "still waiting for its batch";
    f.clock.advance(3000);
    ASSERT_EQ(f.player.played.size(), 1u);
    EXPECT_EQ(ui.pulse("c"), 1);
    EXPECT_EQ(ui.today().calls, 1);
    // Once a spoken call plays, the silence reason from the earlier quick failure is cleared.
    EXPECT_FALSE(ui.lastSilence()) << "a spoken call clears the held one's silence";
    EXPECT_FALSE(ui.lastParts().empty());
    f.clock.advance(1000);
    // Advancing 1000 ms lets the save timer write the day's counters, so the stored copy equals
    // the in-memory one.
    EXPECT_EQ(DayStats::load(ui.today().day, f.prefs), ui.today()) << "counters are saved within a second";

    // After the engine's expiry time the rows leave the board. The pulse counts keyed by those
    // trains are dropped with them.
    f.clock.advance(TrainEngine::expiryMs);
    EXPECT_TRUE(ui.rows().empty());
    EXPECT_TRUE(ui.pulses().empty()) << "the call counts of trains gone from the board are forgotten";
}

// A flood finishes runs by the thousand: the counters reach the store once a second, and whatever changed
// in the last second reaches it when the application quits (the shell flushes).
TEST(AppModel, CountersAreWrittenAtMostOnceASecondAndAllOfThemOnFlush)
{
    AppModelFixture f;
    f.model->start();
    const UIModel& ui = f.model->ui();
    const auto stored = [&] { return DayStats::load(ui.today().day, f.prefs); };
    failLongCommand(*f.model, "a", f.clock.nowMs());
    failLongCommand(*f.model, "b", f.clock.nowMs());
    // Both failures count in memory at once, while the store still holds nothing.
    EXPECT_EQ(ui.today().cancelled, 2);
    EXPECT_EQ(stored().cancelled, 0);
    f.clock.advance(999);
    EXPECT_EQ(stored().cancelled, 0);
    // The save fires exactly 1000 ms after the first change, not at 999 ms.
    f.clock.advance(1);
    EXPECT_EQ(stored().cancelled, 2);

    failLongCommand(*f.model, "c", f.clock.nowMs());
    // flush() writes at once, without waiting for the second-long timer to carry the third failure
    // to the store.
    f.model->flush();
    EXPECT_EQ(stored(), ui.today());
    EXPECT_EQ(stored().cancelled, 3);
}

// The watcher hands over one batch per chunk it read: every event is applied in order with its call, and
// the display is pushed once for the batch. A batch comes as the events file's lines, which the model
// parses one by one as it applies them, leaving out a line that is no event, or as events (a replay).
TEST(AppModel, ABatchAppliesEveryEventInOrderAndPushesOnce)
{
    // The same 61 events run once as parsed events and once as raw text, and both must give
    // identical results.
    for (const bool asLines : {false, true}) {
        SCOPED_TRACE(asLines ? "lines" : "events");
        AppModelFixture f;
        f.model->start();
        int pushes = 0;
        // Counts stateChanged emissions to check that the whole batch produces a single push.
        QObject::connect(f.model.get(), &AppModel::stateChanged, [&] { ++pushes; });
        const Ms now = f.clock.nowMs();
        std::vector<std::string> lines;
        const auto line = [](const char* name, const std::string& id, Ms ts, const std::string& extra) {
            return std::string(R"({"v":1,"ts":)") + std::to_string(ts) + R"(,"src":"shell","id":")" + id
                + R"(","event":")" + name + "\"" + extra + "}";
        };
        // There are 30 runs, with starts 1 ms apart. Indices 0, 3, …, 27 give 10 runs that stop
        // about 1 s after starting, which are silent quick failures. The other 20 run about 20 s
        // and are held as spoken calls.
        for (int i = 0; i < 30; ++i) {
            const std::string id = "r" + std::to_string(i);
            lines.push_back(line("start", id, now - 20'000 + i, R"(,"cmd":"make")"));
            // Every third one fails quickly (a silent call), the others after 20 s (a spoken one).
            lines.push_back(line("stop", id, i % 3 == 0 ? now - 19'000 : now, R"(,"exit":2)"));
        }
        // r0 starts again after its own stop. Applying the events in order therefore leaves it
        // boarding, not cancelled.
        lines.push_back(line("start", "r0", now, R"(,"cmd":"make again")")); // runs again, in file order
        if (asLines) {
            std::string text;
            for (std::size_t i = 0; i < lines.size(); ++i)
                text += lines[i] + (i == 5 ? "\n{\"v\":1,\"ts\":\n" : "\n");
            f.model->handleLines(text);
        } else {
            std::vector<Event> batch;
            for (const std::string& l : lines)
                batch.push_back(AppModelFixture::event(l));
            f.model->handleBatch(batch);
        }
        EXPECT_EQ(pushes, 1);
        EXPECT_EQ(f.model->ui().today().cancelled, 30);
        EXPECT_EQ(countLines(f.logLines(), "SILENT (quick fail)"), 10);
        EXPECT_EQ(countLines(f.logLines(), "held: cancelled"), 20);
        EXPECT_EQ(f.model->engine().trains().at("r0").status, TrainStatus::boarding);
        // 30 visible runs are more than the board holds, so the rows stop at maxRows.
        EXPECT_EQ(f.model->ui().rows().size(), TrainEngine::maxRows);
    }
}

// A zone lookup reads the zone files: the model asks once per minute of an instant, and afresh after
// each turn of the clock's minute, so a change of zone still shows within a minute.
TEST(AppModel, TheZoneIsAskedOncePerMinuteOfTheClock)
{
    AppModelFixture f;
    int asked = 0;
    std::int64_t zone = 3600;
    // The model is rebuilt with a zone lookup that counts its calls and returns the current value
    // of zone. Collaborators left empty take their defaults.
    f.model = std::make_unique<AppModel>(AppModel::Collaborators {
        .clock = f.clock,
        .preferences = f.prefs,
        .log = f.log,
        .player = f.player,
        .micInUse = {},
        .watchMicrophone = {},
        .postNotification = {},
        .eventsFile = {},
        .userClipsDir = {},
        .utcOffsetSeconds =
            [&](Ms) {
                ++asked;
                return zone;
            },
        .dateText = {},
        .processStartOf = {},
    });
    f.model->start();
    const Ms now = f.clock.nowMs();
    // The stops fall 0 to 1100 ms before 10:15:42.500, so all twelve land in the same minute.
    for (int i = 0; i < 12; ++i) // twelve rows that left within the same minute
        failLongCommand(*f.model, "z" + std::to_string(i), now - i * 100);
    // Twelve rows would need twelve lookups if each one asked. At most three proves the answer is
    // reused within a minute.
    EXPECT_LE(asked, 3);
    EXPECT_EQ(f.model->ui().clock(), "10:15");
    // The offset moves from one hour to two. After the next minute push, both the clock and the
    // existing row times are formatted with the new offset.
    zone = 7200;
    const int before = asked;
    f.clock.advance(60'000);
    EXPECT_EQ(f.model->ui().clock(), "11:16");
    EXPECT_EQ(f.model->ui().rows().front().time, "11:15");
    EXPECT_LE(asked - before, 3);
}

TEST(AppModel, ACallNoSoundServerPlayedIsShownAsSilentAndTheVoiceStateSaysWhy)
{
    AppModelFixture f;
    f.model->start();
    const UIModel& ui = f.model->ui();
    failLongCommand(*f.model, "c", f.clock.nowMs());
    f.clock.advance(3000);
    ASSERT_EQ(f.player.played.size(), 1u);
    EXPECT_FALSE(ui.lastSilence());
    EXPECT_FALSE(ui.soundMissing());

    // The player reports the outcome of the clip it was given only after playing it. Here that
    // outcome is that no sound was played.
    f.player.answer(PlayOutcome::noSound);
    EXPECT_EQ(ui.lastSilence(), "NO SOUND");
    EXPECT_TRUE(ui.soundMissing());
    // The silent log line names the clips that went unheard.
    EXPECT_TRUE(hasLine(f.logLines(), "SILENT (no sound): chime-2 cancelled-build-1"));

    // The next call says so from the start; once one is heard, all is as before.
    failLongCommand(*f.model, "d", f.clock.nowMs());
    f.clock.advance(3000);
    ASSERT_EQ(f.player.played.size(), 2u);
    // While the sound is known to be missing, the next call shows NO SOUND as soon as it is handed
    // to the player, before any answer.
    EXPECT_EQ(ui.lastSilence(), "NO SOUND");
    // A single played outcome clears both the silence reason and the missing-sound flag.
    f.player.answer(PlayOutcome::played);
    EXPECT_FALSE(ui.lastSilence());
    EXPECT_FALSE(ui.soundMissing());
}

TEST(AppModel, CallsHeldForTheMicrophoneBecomeNotificationsWhenAllowed)
{
    struct Case
    {
        const char* name;
        bool micBusy;
        bool muted;
        bool notify;
        std::size_t posts;
    };
    for (const Case& c : {Case {"mic busy, notifications on", true, false, true, 1},
             Case {"mic busy, notifications off", true, false, false, 0},
             Case {"muted and mic busy", true, true, true, 0}}) {
        SCOPED_TRACE(c.name);
        AppModelFixture f;
        // The notification preference is written before start(); the microphone is set busy only
        // afterwards.
        f.prefs.writeBool("voice.notifyWhenMicBusy", c.notify);
        f.model->start();
        f.micBusy = c.micBusy;
        if (c.muted)
            f.model->announcer()->mute(3'600'000);
        const Ms now = f.clock.nowMs();
        // Both failures fall into one 3000 ms batch, which is why a posted notification carries
        // two entries.
        failLongCommand(*f.model, "c1", now);
        failLongCommand(*f.model, "c2", now);
        f.clock.advance(3000);
        EXPECT_TRUE(f.player.played.empty());
        ASSERT_EQ(f.posted.size(), c.posts);
        if (c.posts) {
            EXPECT_EQ(f.posted[0].size(), 2u) << "one notification carries the whole batch";
        }
        // Held calls still pulse their train, but a call that was not spoken never counts in
        // today's calls.
        EXPECT_EQ(f.model->ui().pulse("c1"), 1);
        EXPECT_EQ(f.model->ui().today().calls, 0);
    }
}

TEST(AppModel, AnAbsurdEventTimeNeitherMakesALongRunNorACall)
{
    // What a shell under an option that broke its clock read wrote: starts at 0, or in the future.
    for (const Ms start : {Ms {0}, Ms {1'000}, Ms {4'102'444'800'000}}) {
        SCOPED_TRACE(start);
        AppModelFixture f;
        f.model->start();
        f.model->handle(ev("start", "ls", start, R"(,"cmd":"ls")"));
        f.clock.advance(200);
        // The stop comes 200 ms after the fixture's time. That makes a quick, successful command,
        // which must stay off the board and unspoken.
        f.model->handle(ev("stop", "ls", f.clock.nowMs(), R"(,"exit":0)"));
        f.clock.advance(5000);
        EXPECT_TRUE(f.player.played.empty());
        EXPECT_EQ(f.model->ui().today().departed, 0) << "a quick command never shows";
    }
}

TEST(AppModel, EachFinishedVisibleRunCountsOnce)
{
    AppModelFixture f;
    f.model->start();
    const Ms now = f.clock.nowMs();
    f.model->handle(ev("start", "b", now - 130'000, R"(,"cmd":"make")"));
    f.model->handle(ev("stop", "b", now, R"(,"exit":0)"));
    // A repeated stop and a later activity event belong to the same run and must not count it a
    // second time.
    f.model->handle(ev("stop", "b", now + 10, R"(,"exit":0)"));
    f.model->handle(ev("activity", "b", now + 20));
    EXPECT_EQ(f.model->ui().today().departed, 1);

    f.model->handle(ev("start", "quick", now - 3000, R"(,"cmd":"ls")"));
    f.model->handle(ev("stop", "quick", now, R"(,"exit":0)"));
    // runs() totals the finished outcomes; the hidden quick command adds nothing to it.
    EXPECT_EQ(f.model->ui().today().runs(), 1) << "a quick successful command never shows, so never counts";

    f.model->handle(ev("start", "b", now + 1000, R"(,"cmd":"make")"));
    f.model->handle(ev("stop", "b", now + 1000 + 130'000, R"(,"exit":1)"));
    // A new start for b begins a new run, so its failure counts even though b was already counted
    // once.
    EXPECT_EQ(f.model->ui().today().cancelled, 1) << "a new run of the same id counts again";
}

TEST(AppModel, FirstRunAfterMidnightStartsTheNewDayFromZero)
{
    // The beforeMidnight fixture starts a minute before midnight in its zone.
    AppModelFixture f(beforeMidnight);
    f.model->start();
    failLongCommand(*f.model, "late", f.clock.nowMs());
    EXPECT_EQ(f.model->ui().today().day, "2026-12-17");
    EXPECT_EQ(f.model->ui().today().cancelled, 1);

    // jumpWall moves wall time without firing timers, so the model first learns of the new day
    // from this event.
    f.clock.jumpWall(120'000); // past midnight, before the minute clock has pushed
    failLongCommand(*f.model, "early", f.clock.nowMs());
    const DayStats today = f.model->ui().today();
    EXPECT_EQ(today.day, "2026-12-18");
    EXPECT_EQ(today.cancelled, 1);
    // The day's counters start from zero. calls is still 0 because the early call is still held.
    EXPECT_EQ(today.calls, 0);
}

TEST(AppModel, NewDayPushReloadsTheStoredCountersAndForgetsCountedRuns)
{
    AppModelFixture f(beforeMidnight);
    f.model->start();
    const Ms now = f.clock.nowMs();
    f.model->handle(ev("start", "b", now - 130'000, R"(,"cmd":"make")"));
    f.model->handle(ev("stop", "b", now, R"(,"exit":0)"));
    // Advancing 3000 ms ends the batch hold, so the departure is spoken and counted on the same
    // day.
    f.clock.advance(3000); // the departure is called
    const DayStats sameDay = f.model->ui().today();
    f.clock.advance(27'000);
    EXPECT_EQ(f.model->ui().today(), sameDay) << "a push on the same day leaves the counters alone";

    DayStats stored("2026-12-18");
    stored.departed = 7;
    stored.save(f.prefs); // as another instance would have saved them on the new day
    // The three advances total 60 200 ms, which reaches the minute push just after midnight. That
    // push loads the stored counters for the new day in place of the in-memory ones.
    f.clock.advance(30'200); // the minute clock's push at 00:00:00.2
    EXPECT_EQ(f.model->ui().today(), stored);
    // b's run was counted yesterday. Forgetting it on the new day lets this stop add one to the
    // loaded 7.
    f.model->handle(ev("stop", "b", now + 1, R"(,"exit":0)"));
    EXPECT_EQ(f.model->ui().today().departed, 8) << "runs counted yesterday are forgotten on a new day";
}

TEST(AppModel, SetupIdsMarkTheirRowAsShown)
{
    AppModelFixture f;
    // A setup id whose suffix is all digits stores that number as the time of the last setup
    // replay.
    f.model->handle(agent("start", "setup-1700000000000", 1'700'000'000'000));
    EXPECT_EQ(f.prefs.readStoredInteger("setupReplayLastAt"), 1'700'000'000'000);
    AppModelFixture g;
    // A suffix containing non-digits stores nothing.
    g.model->handle(agent("start", "setup-17000abc", 1'700'000'000'000));
    EXPECT_FALSE(g.prefs.contains("setupReplayLastAt"));
}

TEST(AppModel, ReplaysASetupRowOnlyWithinTenMinutesAndOnce)
{
    // The boundary is inclusive: an age of exactly 600 000 ms is replayed, and one millisecond
    // more is not.
    for (const auto& [age, replays] : {std::pair<Ms, bool> {600'000, true}, {600'001, false}}) {
        AppModelFixture f;
        f.model->start();
        const Ms at = f.clock.nowMs() - age;
        f.model->replaySetupRowIfNeeded(at);
        const bool shown = f.model->engine().trains().count("setup-" + std::to_string(at)) == 1;
        EXPECT_EQ(shown, replays) << "age " << age;
        EXPECT_EQ(f.prefs.readStoredInteger("setupReplayLastAt").has_value(), replays);
    }

    AppModelFixture f;
    f.model->start();
    const Ms at = f.clock.nowMs() - 1000;
    f.model->replaySetupRowIfNeeded(at);
    const auto rowsAfterFirst = f.model->ui().rows();
    // Ending the replayed row clears the board, so any row seen afterwards could only come from a
    // second replay.
    f.model->handle(agent("end", "setup-" + std::to_string(at), at));
    f.model->replaySetupRowIfNeeded(at);
    EXPECT_TRUE(f.model->ui().rows().empty()) << "the same setup time is not replayed again";
    EXPECT_EQ(rowsAfterFirst.size(), 1u);
    // With no setup time at all, nothing is replayed.
    f.model->replaySetupRowIfNeeded(std::nullopt);
    EXPECT_TRUE(f.model->ui().rows().empty());
}

TEST(AppModel, DeadlineTimerFiresTwentyMsAfterTheDeadlineButNeverBefore50Ms)
{
    // A command started at ts shows on the board 10 s later: that is the engine's next deadline.
    for (const auto& [deadlineIn, expected] : {std::pair<Ms, Ms> {1000, 1020}, {10, 50}, {-5000, 50}}) {
        AppModelFixture f;
        const Ms now = f.clock.nowMs();
        // The start is placed so that the show deadline, 10 s after it, falls deadlineIn from now.
        // start() is not called, so the deadline timer is the only one.
        f.model->handle(ev("start", "s", now - 10'000 + deadlineIn, R"(,"cmd":"sleep 60")"));
        ASSERT_EQ(f.model->engine().nextDeadline(now), now + deadlineIn);
        // The delay is the time to the deadline plus 20 ms, never less than 50. Thus 1000 gives
        // 1020, while 10 (giving 30) and −5000 (already passed) both give 50.
        EXPECT_EQ(f.clock.nextDueIn(), expected) << "deadline in " << deadlineIn;
    }

    AppModelFixture f;
    // A stop for an unknown id leaves the engine with no deadline, so no timer is armed.
    f.model->handle(ev("stop", "unknown", f.clock.nowMs(), R"(,"exit":0)"));
    EXPECT_EQ(f.clock.pendingTimers(), 0) << "nothing pending, no timer";
    f.model->handle(ev("start", "s", f.clock.nowMs(), R"(,"cmd":"sleep 60")"));
    EXPECT_EQ(f.clock.pendingTimers(), 1);
    // 10 020 ms is the 10 s show deadline plus the 20 ms margin, and no event arrives in between.
    f.clock.advance(10'020);
    ASSERT_EQ(f.model->ui().rows().size(), 1u) << "shown by the deadline timer, without an event";
}

TEST(AppModel, StaleTrainsAreLoggedOneLineEachBeforeThePush)
{
    AppModelFixture f;
    f.model->start();
    const Ms now = f.clock.nowMs();
    for (const char* id : {"a1", "a2"}) {
        // Each agent is resumed, so it stays on the board until it goes stale.
        f.model->handle(agent("start", id, now));
        f.model->handle(agent("resume", id, now));
    }
    EXPECT_EQ(f.model->ui().rows().size(), 2u);
    // Two hours and a minute pass the engine's staleness limit, and the minute push drops both
    // agents. Each gets exactly one STALE line.
    f.clock.advance(7'200'000 + 60'000);
    const auto lines = f.logLines();
    EXPECT_EQ(countLines(lines, "STALE: a1"), 1);
    EXPECT_EQ(countLines(lines, "STALE: a2"), 1);
    EXPECT_TRUE(f.model->ui().rows().empty());
}

TEST(AppModel, MuteEndClearsTheDisplayWithoutAnEvent)
{
    AppModelFixture f;
    int iconChanges = 0;
    QObject::connect(f.model.get(), &AppModel::stateChanged, [&] { ++iconChanges; });
    f.model->start();
    f.model->announcer()->mute(90'000);
    ASSERT_TRUE(f.model->ui().mutedUntil());
    // mutedUntil is given in seconds as a double: the mute's end in milliseconds divided by 1000.
    EXPECT_DOUBLE_EQ(*f.model->ui().mutedUntil(), static_cast<double>(morning + 90'000) / 1000.0);
    const int before = iconChanges;
    f.clock.advance(90'000);
    EXPECT_FALSE(f.model->ui().mutedUntil());
    // The mute ends on a timer and no event arrives, yet the model still pushes state.
    EXPECT_GT(iconChanges, before);
}

TEST(AppModel, MicrophoneChangesResyncOnTheMainThread)
{
    AppModelFixture f;
    f.model->start();
    // micHandler is the callback the model passed to watchMicrophone during start().
    ASSERT_TRUE(f.micHandler);
    f.micBusy = true;
    f.micHandler();
    EXPECT_FALSE(f.model->ui().micBusy()) << "the handler only schedules the sync";
    // The sync is queued on the event loop, and only processing the loop's events applies it.
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.model->ui().micBusy());
}

TEST(AppModel, CancelledRowsCountAsSeenWhileTheBoardIsInFront)
{
    AppModelFixture f;
    f.model->start();
    failLongCommand(*f.model, "c", f.clock.nowMs());
    // A new cancelled row is unseen until markCancelledSeen() marks every current one.
    EXPECT_TRUE(f.model->seenCancelled().empty());
    f.model->markCancelledSeen();
    EXPECT_EQ(f.model->seenCancelled(), std::set<std::string> {"c"});

    // While the board is the key window, cancelled rows count as seen as soon as they appear.
    f.model->setBoardIsKey(true);
    failLongCommand(*f.model, "d", f.clock.nowMs());
    EXPECT_EQ(f.model->seenCancelled(), (std::set<std::string> {"c", "d"}));
    f.model->handle(ev("end", "c", f.clock.nowMs()));
    EXPECT_EQ(f.model->seenCancelled(), std::set<std::string> {"d"})
        << "rows that left the board are forgotten";
}

TEST(AppModel, EveryListenerHearsEachStatePushAndBoardRequest)
{
    AppModelFixture f;
    f.model->start();
    int icon = 0;
    int board = 0;
    int opens = 0;
    QObject::connect(f.model.get(), &AppModel::stateChanged, [&] { ++icon; });
    // Two slots on the same signal: each push must reach both of them.
    QObject::connect(f.model.get(), &AppModel::stateChanged, [&] { ++board; });
    QObject::connect(f.model.get(), &AppModel::openBoardRequested, [&] { ++opens; });

    f.model->handle(ev("start", "s", f.clock.nowMs(), R"(,"cmd":"sleep 60")"));
    EXPECT_EQ(icon, 1);
    EXPECT_EQ(board, 1);
    f.clock.advance(60'000); // the minute clock and the deadline that shows the row push again
    EXPECT_GE(icon, 2);
    // Every push reaches both listeners, so their counts stay equal. The board request is a
    // separate signal and is not sent by pushes.
    EXPECT_EQ(board, icon);
    EXPECT_EQ(opens, 0);
    f.model->requestOpenBoard();
    EXPECT_EQ(opens, 1);
}

// The real zone is the process's, looked up at each call, so a change of zone shows without a restart.
TEST(RealStation, LocalOffsetFollowsTheProcesssZoneAsItChanges)
{
    // The current TZ value is kept so it can be put back at the end of the test.
    const std::string saved = std::getenv("TZ") ? std::getenv("TZ") : "";
    ::setenv("TZ", "Europe/Berlin", 1);
    // TZ is read at each call, so these offsets follow the value just set: standard time in
    // winter, summer time in July.
    EXPECT_EQ(RealStation::localUtcOffsetSeconds(morning), 3600);
    EXPECT_EQ(RealStation::localUtcOffsetSeconds(1'720'000'000'000), 7200); // July
    // A millisecond before the epoch still yields an offset.
    EXPECT_EQ(RealStation::localUtcOffsetSeconds(-1), 3600);
    ::setenv("TZ", "Asia/Kolkata", 1);
    // 19 800 s is five and a half hours, an offset that is not a whole number of hours.
    EXPECT_EQ(RealStation::localUtcOffsetSeconds(morning), 19'800);
    ::setenv("TZ", saved.c_str(), 1);
}
