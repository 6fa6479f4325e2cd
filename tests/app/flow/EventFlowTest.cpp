// Events end to end: lines appended to a real events file reach the display state through the real watcher,
// the engine and the voice, with time moved by hand.
#include "../model/AppModelFixture.h"
#include "QtEventLoop.h"
#include "core/AnnouncementBuilder.h"
#include "platform/EventsWatcher.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace ferrovel;
using namespace ferrovel::testing;

namespace {

// Appends one line in a single write, as the hooks do.
void append(const std::filesystem::path& file, const std::string& json)
{
    const std::string line = json + "\n";
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    ::close(fd);
}

const BoardRow* rowOf(const UIModel& ui, const std::string& id)
{
    for (const BoardRow& row : ui.rows()) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

std::string line(const char* event, const char* id, Ms ts, const char* src, const std::string& extra)
{
    return std::string(R"({"v":1,"ts":)") + std::to_string(ts) + R"(,"src":")" + src + R"(","id":")" + id
        + R"(","event":")" + event + "\"" + extra + "}";
}

} // namespace

TEST(EventFlow, AFailureABuildAndAnAgentReachTheBoardTheVoiceAndTheLog)
{
    AppModelFixture f;
    std::filesystem::create_directories(f.sharedDir());
    const auto events = f.sharedDir() / "events.ndjson";
    // Older than every stale limit: never read back at start.
    append(events, line("start", "old", f.clock.nowMs() - 13 * 3'600'000, "ci", R"(,"cmd":"never shown")"));
    f.model->start();
    f.model->connectEvents();
    ASSERT_TRUE(runUntil([&] { return f.model->watcher()->isWatching(); }));

    const Ms t = f.clock.nowMs();
    const UIModel& ui = f.model->ui();
    // A command that fails at once: shown CANCELLED, its call silenced as a quick failure.
    append(events, line("start", "sh-1", t - 3000, "shell", R"(,"cmd":"false","folder":"/home/u/src")"));
    append(events, line("stop", "sh-1", t, "shell", R"(,"exit":1)"));
    // A long build that departs: a departure call.
    append(
        events, line("start", "sh-2", t - 200'000, "shell", R"(,"cmd":"make build","folder":"/home/u/app")"));
    append(events, line("stop", "sh-2", t, "shell", R"(,"exit":0)"));
    // An agent that asks for permission.
    append(events, line("start", "cl-1", t, "claude", R"(,"kind":"agent","folder":"/home/u/proj")"));
    append(events, line("resume", "cl-1", t, "claude", R"(,"kind":"agent","title":"Fix the tests")"));
    append(events,
        line("wait", "cl-1", t + 100, "claude",
            R"(,"kind":"agent","note":"Claude needs your permission to use Bash")"));
    ASSERT_TRUE(
        runUntil([&] { return rowOf(ui, "cl-1") && rowOf(ui, "cl-1")->status == TrainStatus::ferrovel; }));

    EXPECT_EQ(rowOf(ui, "old"), nullptr) << "an old line of the file is not news";
    ASSERT_NE(rowOf(ui, "sh-1"), nullptr);
    EXPECT_EQ(rowOf(ui, "sh-1")->status, TrainStatus::cancelled);
    EXPECT_EQ(rowOf(ui, "sh-1")->destination, "src");
    ASSERT_NE(rowOf(ui, "sh-2"), nullptr);
    EXPECT_EQ(rowOf(ui, "sh-2")->status, TrainStatus::departed);
    EXPECT_EQ(ui.lastSilence(), "QUICK FAIL");
    EXPECT_EQ(ui.needsYou(), 1);
    EXPECT_EQ(ui.today().cancelled, 1);
    EXPECT_EQ(ui.today().departed, 1);
    EXPECT_TRUE(f.player.played.empty()) << "the departure and the wait wait for their batch";

    // The batch comes due 3 s after its first call: one script for the departure and the agent.
    f.clock.advance(3000);
    ASSERT_EQ(f.player.played.size(), 1u);
    EXPECT_FALSE(ui.lastSilence());
    EXPECT_EQ(ui.lastParts(), AnnouncementBuilder::transcript(f.player.played[0]));
    EXPECT_EQ(ui.today().calls, 1);
    EXPECT_EQ(ui.pulse("sh-2"), 1);
    EXPECT_EQ(ui.pulse("cl-1"), 1);

    // The user answers; the agent works on and finishes.
    append(events, line("resume", "cl-1", t + 5000, "claude", R"(,"kind":"agent","cause":"tool")"));
    append(events, line("stop", "cl-1", t + 9000, "claude", R"(,"kind":"agent","exit":0)"));
    ASSERT_TRUE(
        runUntil([&] { return rowOf(ui, "cl-1") && rowOf(ui, "cl-1")->status == TrainStatus::departed; }));
    EXPECT_EQ(ui.needsYou(), 0);
    EXPECT_EQ(ui.running(), 0);
    EXPECT_EQ(ui.today().departed, 2);
    EXPECT_EQ(rowOf(ui, "cl-1")->title, "Fix the tests");

    const auto log = f.logLines();
    const auto has = [&](const std::string& prefix) {
        return std::any_of(
            log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(has("Ferrovel started"));
    // A finished command's row still shows its number, so each new train took one that no row showed:
    // the voice never calls two trains by one number.
    EXPECT_TRUE(has("SILENT (quick fail): chime-2 cancelled-command-1"));
    EXPECT_TRUE(has("held: departed P2 until +3000ms"));
    EXPECT_TRUE(has("held: wait P3 until +3000ms"));
    EXPECT_TRUE(has("SPEAK: chime-2 departed-build-2 agent-3"));

    // Five minutes after they finished, the trains leave the board by themselves.
    f.clock.advance(300'000 + 60'000);
    EXPECT_TRUE(ui.rows().empty());
    EXPECT_EQ(ui.today().runs(), 3) << "the counters outlive the rows";
}

// A restart: what the events file says still runs is back on the board at once, without a call, a
// notification or a second count; then the file is followed as before.
TEST(EventFlow, ARestartRebuildsTheTrainsThatStillRunSilently)
{
    AppModelFixture f;
    std::filesystem::create_directories(f.sharedDir());
    const auto events = f.sharedDir() / "events.ndjson";
    const Ms t = f.clock.nowMs();
    const std::string agent = R"(,"kind":"agent","folder":"/home/u/proj")";
    // Thirteen hours ago: beyond every stale limit, never read back.
    append(events, line("start", "ancient", t - 13 * 3'600'000, "ci", R"(,"cmd":"nightly")"));
    // An agent that has waited for ten minutes.
    append(events, line("start", "cl", t - 1'800'000, "claude", agent));
    append(events, line("resume", "cl", t - 1'800'000, "claude", R"(,"kind":"agent","title":"Refactor")"));
    append(events,
        line(
            "wait", "cl", t - 600'000, "claude", R"(,"kind":"agent","note":"Claude needs your permission")"));
    // A command still running after an hour, and one that failed a minute ago.
    append(events, line("start", "make", t - 3'600'000, "shell", R"(,"cmd":"make -j8")"));
    append(events, line("start", "bad", t - 200'000, "shell", R"(,"cmd":"cargo test")"));
    append(events, line("stop", "bad", t - 60'000, "shell", R"(,"exit":101)"));
    // One that finished an hour ago has long left the board.
    append(events, line("start", "gone", t - 3'700'000, "ci", R"(,"cmd":"deploy")"));
    append(events, line("stop", "gone", t - 3'600'000, "ci", R"(,"exit":0)"));

    f.model->start();
    f.model->connectEvents();
    const UIModel& ui = f.model->ui();
    ASSERT_TRUE(runUntil([&] { return ui.rows().size() == 3; }));
    EXPECT_EQ(rowOf(ui, "cl")->status, TrainStatus::ferrovel);
    EXPECT_EQ(rowOf(ui, "cl")->title, "Refactor");
    EXPECT_EQ(rowOf(ui, "make")->status, TrainStatus::onTime);
    EXPECT_EQ(rowOf(ui, "bad")->status, TrainStatus::cancelled);
    EXPECT_EQ(rowOf(ui, "ancient"), nullptr);
    EXPECT_EQ(rowOf(ui, "gone"), nullptr);
    EXPECT_EQ(ui.needsYou(), 1);

    // Nothing is said or posted, now or when a batch would have come due, and nothing is counted again.
    f.clock.advance(61'000);
    EXPECT_TRUE(f.player.played.empty());
    EXPECT_TRUE(f.posted.empty());
    EXPECT_TRUE(ui.lastParts().empty());
    EXPECT_EQ(ui.today().runs(), 0);
    EXPECT_EQ(ui.today().calls, 0);

    // Then the file is followed: the news arrives once, the history is not read again.
    ASSERT_TRUE(runUntil([&] { return f.model->watcher()->isWatching(); }));
    append(events, line("resume", "cl", f.clock.nowMs(), "claude", R"(,"kind":"agent","cause":"tool")"));
    ASSERT_TRUE(runUntil([&] { return rowOf(ui, "cl") && rowOf(ui, "cl")->status == TrainStatus::onTime; }));
    append(events, line("stop", "make", f.clock.nowMs(), "shell", R"(,"exit":0)"));
    ASSERT_TRUE(
        runUntil([&] { return rowOf(ui, "make") && rowOf(ui, "make")->status == TrainStatus::departed; }));
    EXPECT_EQ(ui.today().departed, 1);
    EXPECT_EQ(ui.today().cancelled, 0) << "the failure before the restart was counted by the first process";
    const auto log = f.logLines();
    EXPECT_EQ(std::count_if(
                  log.begin(), log.end(), [](const std::string& l) { return l.rfind("rebuilt ", 0) == 0; }),
        1);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                  [](const std::string& l) { return l.rfind("SPEAK", 0) == 0 || l.rfind("SILENT", 0) == 0; }),
        0);
}

// A flood read in several batches that wait together is applied in file order and shown once, after the
// last of them, with every log line of it written by then.
TEST(EventFlow, BatchesThatWaitTogetherAreShownOnce)
{
    AppModelFixture f;
    std::filesystem::create_directories(f.sharedDir());
    const auto events = f.sharedDir() / "events.ndjson";
    f.model->start();
    f.model->connectEvents();
    ASSERT_TRUE(runUntil([&] { return f.model->watcher()->isWatching(); }));
    int shown = 0;
    QObject::connect(f.model.get(), &AppModel::stateChanged, [&] { ++shown; });

    const Ms t = f.clock.nowMs();
    std::string flood;
    constexpr int count = 2000; // about four chunks
    for (int i = 0; i < count; ++i)
        flood += line("start", ("f-" + std::to_string(i)).c_str(), t, "shell", R"(,"cmd":"make -j8 all")")
            + "\n";
    flood += line("stop", "f-0", t + 10, "shell", R"(,"exit":1)");
    const std::uint64_t polls = f.model->watcher()->pollCount();
    append(events, flood);
    // This thread stays out of the event loop until the watcher has read the whole flood, so that every
    // batch is waiting when the loop runs.
    const auto readBy = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (f.model->watcher()->pollCount() == polls && std::chrono::steady_clock::now() < readBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GT(f.model->watcher()->pollCount(), polls);

    ASSERT_TRUE(runUntil([&] { return shown > 0; }));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(f.model->engine().trains().size(), static_cast<std::size_t>(count));
    EXPECT_EQ(f.model->engine().trains().at("f-0").status, TrainStatus::cancelled)
        << "the flood's last line came last";
    const auto log = f.logLines();
    EXPECT_TRUE(
        std::any_of(log.begin(), log.end(), [](const std::string& l) { return l.rfind("SILENT", 0) == 0; }));
}
