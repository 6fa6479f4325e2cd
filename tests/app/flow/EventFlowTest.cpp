// Events end to end: lines appended to a real events file reach the display state through the real watcher,
// the engine and the voice, with time moved by hand.
#include "../model/AppModelFixture.h"
#include "QtEventLoop.h"
#include "core/AnnouncementBuilder.h"
#include "platform/EventsWatcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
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
    append(events, line("start", "old", f.clock.nowMs(), "shell", R"(,"cmd":"never shown")"));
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
    ASSERT_TRUE(runUntil([&] { return rowOf(ui, "cl-1") && rowOf(ui, "cl-1")->status == "FERROVEL"; }));

    EXPECT_EQ(rowOf(ui, "old"), nullptr) << "what the file held before watching began is skipped";
    ASSERT_NE(rowOf(ui, "sh-1"), nullptr);
    EXPECT_EQ(rowOf(ui, "sh-1")->status, "CANCELLED");
    EXPECT_EQ(rowOf(ui, "sh-1")->destination, "src");
    ASSERT_NE(rowOf(ui, "sh-2"), nullptr);
    EXPECT_EQ(rowOf(ui, "sh-2")->status, "DEPARTED");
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
    ASSERT_TRUE(runUntil([&] { return rowOf(ui, "cl-1") && rowOf(ui, "cl-1")->status == "DEPARTED"; }));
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
    // Finished commands give their platform back at once, so all three stood at platform 1.
    EXPECT_TRUE(has("SILENT (quick fail): chime-2 cancelled-command-1"));
    EXPECT_TRUE(has("held: departed P1 until +3000ms"));
    EXPECT_TRUE(has("held: wait P1 until +3000ms"));
    EXPECT_TRUE(has("SPEAK: chime-2 departed-build-1 agent-1"));

    // Five minutes after they finished, the trains leave the board by themselves.
    f.clock.advance(300'000 + 60'000);
    EXPECT_TRUE(ui.rows().empty());
    EXPECT_EQ(ui.today().runs(), 3) << "the counters outlive the rows";
}
