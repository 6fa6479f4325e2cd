// Bringing a train's terminal to the front, on the virtual desktop: real xterm windows under a window
// manager that follows EWMH, a real tmux server, and the active window read back from the root window.

#include "terminal/TerminalRaiser.h"

#include "DesktopGuard.h"
#include "QtEventLoop.h"
#include "TempDir.h"
#include "Xterm.h"
#include "terminal/ProcessTree.h"
#include "terminal/TmuxPane.h"
#include "terminal/X11Activator.h"

#include <QProcess>

#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace ferrovel;
using ferrovel::testing::activeWindow;
using ferrovel::testing::haveWindowManager;
using ferrovel::testing::runUntil;
using ferrovel::testing::shell;
using ferrovel::testing::Xterm;

namespace {

// Skips each test unless DISPLAY is set and a window manager answers _NET_SUPPORTING_WM_CHECK,
// since activeWindow reads that manager's _NET_ACTIVE_WINDOW; dir is a fresh directory for the
// xterms' pid files and the tmux socket.
class TerminalRaiserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ferrovel::testing::app();
        REQUIRE_DESKTOP_PART(
            std::getenv("DISPLAY") && haveWindowManager(), "a display with a window manager");
    }
    ferrovel::testing::TempDir dir;
};

// Builds a TerminalInfo that names only a shell pid and an X window, each optional, with every
// other field at its default, so a case exercises just those two routes.
TerminalInfo at(std::optional<std::int64_t> pid, std::optional<std::int64_t> window = std::nullopt)
{
    TerminalInfo t;
    t.pid = pid;
    t.window = window;
    return t;
}

} // namespace

// Results are compared with topLevel, the client xdotool finds by title, rather than with the
// WINDOWID the shell saw; runUntil polls because the active window may change only after raise
// returns.
TEST_F(TerminalRaiserTest, RaisesTheXtermOfAShellByPidOrByItsWindow)
{
    Xterm a(dir.path().string(), "ferrovel-a");
    Xterm b(dir.path().string(), "ferrovel-b");
    ASSERT_GT(a.shellPid, 0);
    ASSERT_GT(b.windowId, 0) << "xterm sets WINDOWID";
    TerminalRaiser raiser(std::make_unique<X11Activator>());

    EXPECT_TRUE(raiser.raise(at(a.shellPid)).raised);
    EXPECT_TRUE(runUntil([&] { return activeWindow() == a.topLevel; })) << "by the shell's ancestors";

    EXPECT_TRUE(raiser.raise(at(std::nullopt, b.windowId)).raised);
    EXPECT_TRUE(runUntil([&] { return activeWindow() == b.topLevel; })) << "by WINDOWID alone";

    // A WINDOWID inherited from another terminal does not win over the shell's own process tree.
    EXPECT_TRUE(raiser.raise(at(a.shellPid, b.windowId)).raised);
    EXPECT_TRUE(runUntil([&] { return activeWindow() == a.topLevel; }));
}

// tmux runs in one xterm with two windows, chained by the escaped `\;` so the second window is
// current; the raiser must select the first window's pane and bring that xterm to the front from
// the other one.
TEST_F(TerminalRaiserTest, SelectsTheTmuxPaneAndRaisesTheTerminalShowingIt)
{
    const std::string socket = dir.path().string() + "/tmux.sock";
    Xterm other(dir.path().string(), "ferrovel-other");
    Xterm term(dir.path().string(), "ferrovel-tmux",
        "exec tmux -f /dev/null -S " + socket
            + " new-session -s main 'sleep 600' \\; new-window 'sleep 600'");
    ASSERT_TRUE(runUntil([&] {
        return shell("tmux -S " + socket + " list-clients 2>/dev/null").find("main") != std::string::npos;
    }));
    // list-panes prints one id per line, newline included, so only the first line is kept; shell
    // output keeps that newline, hence "\n" on the expected side below.
    const std::string firstPane = shell("tmux -S " + socket + " list-panes -t main:0 -F '#{pane_id}'");
    const std::string pane = firstPane.substr(0, firstPane.find('\n'));
    ASSERT_EQ(pane.front(), '%');
    ASSERT_NE(shell("tmux -S " + socket + " display -p '#{pane_id}'"), pane + "\n")
        << "the second window is current";

    TerminalRaiser raiser(std::make_unique<X11Activator>());
    // The other xterm is raised first, so the later check sees the active window change rather
    // than the tmux xterm already in front.
    ASSERT_TRUE(raiser.raise(at(other.shellPid)).raised);
    ASSERT_TRUE(runUntil([&] { return activeWindow() == other.topLevel; }));

    // No pid or window is given, so the raiser can reach the xterm only through the tmux server at
    // the socket path and the pane.
    TerminalInfo where;
    where.tmux = socket + ",1,0";
    where.pane = pane;
    const RaiseOutcome outcome = raiser.raise(where);
    EXPECT_TRUE(outcome.raised) << outcome.why;
    EXPECT_EQ(shell("tmux -S " + socket + " display -p '#{pane_id}'"), pane + "\n");
    EXPECT_TRUE(runUntil([&] { return activeWindow() == term.topLevel; }));

    // Stops the tmux server so it does not outlive the test; the xterms are killed by their
    // destructors.
    shell("tmux -S " + socket + " kill-server");
}

// Each refusal must return raised false with exactly this sentence; an ended shell, another user's
// process and a reused pid share one sentence.
TEST_F(TerminalRaiserTest, RefusesWhatItCannotTrustAndSaysWhy)
{
    TerminalRaiser raiser(std::make_unique<X11Activator>());

    // A process that has ended, and one that belongs to another user.
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    waitpid(gone, nullptr, 0);
    QProcess stranger;
    // setpriv sets the real and effective uid and gid to 65534 and drops supplementary groups
    // before running sleep, giving a live process that is not the test user's.
    stranger.start(QStringLiteral("setpriv"),
        {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
            QStringLiteral("sleep"), QStringLiteral("30")});
    ASSERT_TRUE(stranger.waitForStarted());
    // Until setpriv has changed ids the child still belongs to the test user, so the test waits
    // for isOwn to turn false.
    ASSERT_TRUE(runUntil([&] { return !ProcessTree::isOwn(stranger.processId()); }));

    // A pid that now names another process than the one the line came from.
    TerminalInfo reused;
    // A live pid whose recorded start time is one unit later than its real one, which the raiser
    // must treat as a different process from the one the line named.
    reused.pid = getpid();
    reused.pidStartedAt = ProcessTree::startTimeOf(getpid()).value_or(0) + 1;

    // The socket path exists but is a regular file holding "x", so it names no tmux server.
    TerminalInfo fakeTmux;
    fakeTmux.tmux = dir.path().string() + "/not-a-socket,1,0";
    fakeTmux.pane = "%0";
    std::ofstream(dir.path() / "not-a-socket") << "x";

    struct Case
    {
        const char* what;
        std::optional<TerminalInfo> where;
        std::string why;
    };
    const Case cases[] = {
        {"no place", std::nullopt, "No terminal is known for this train."},
        {"an ended shell", at(gone), "Its terminal has closed."},
        {"another user's process", at(stranger.processId()), "Its terminal has closed."},
        {"a reused pid", reused, "Its terminal has closed."},
        {"a window that does not exist", at(std::nullopt, 0x7ffffff0), "Its terminal window is gone."},
        {"a tmux socket that is a plain file", fakeTmux, "Its tmux server is gone."},
    };
    for (const auto& c : cases) {
        const RaiseOutcome outcome = raiser.raise(c.where);
        EXPECT_FALSE(outcome.raised) << c.what;
        EXPECT_EQ(outcome.why, c.why) << c.what;
    }
    stranger.kill();
    stranger.waitForFinished();

    // With a null activator the raiser is unavailable for the reason given, and raise reports that
    // reason even for the test's own live pid.
    TerminalRaiser none(nullptr, "This desktop does not let Ferrovel bring a terminal to the front.");
    EXPECT_EQ(none.unavailable(), "This desktop does not let Ferrovel bring a terminal to the front.");
    EXPECT_EQ(none.raise(at(getpid())).why, *none.unavailable());
}

// The chain starts at the pid itself, then its parent; pid 0, negative pids and a pid above
// TerminalInfo::maxPid yield nothing.
TEST(ProcessTree, WalksOnlyTheUsersOwnAncestors)
{
    const auto chain = ProcessTree::selfAndAncestors(getpid());
    ASSERT_GE(chain.size(), 2u);
    EXPECT_EQ(chain[0], getpid());
    EXPECT_EQ(chain[1], getppid());
    EXPECT_TRUE(ProcessTree::selfAndAncestors(0).empty());
    EXPECT_TRUE(ProcessTree::selfAndAncestors(-5).empty());
    EXPECT_FALSE(ProcessTree::parentOf(TerminalInfo::maxPid + 1));

    // The start time: the same for the same process, later for a newer one, none once it has ended.
    const auto mine = ProcessTree::startTimeOf(getpid());
    ASSERT_TRUE(mine);
    EXPECT_EQ(ProcessTree::startTimeOf(getpid()), mine);
    // value_or(~0ull) turns a missing parent start time into the largest value, so the check fails
    // instead of passing.
    EXPECT_LE(ProcessTree::startTimeOf(getppid()).value_or(~0ull), *mine);
    const pid_t child = fork();
    // The child waits in pause so it is alive when its start time is read; after SIGKILL and
    // waitpid it has ended, so startTimeOf must find nothing.
    if (child == 0) {
        ::pause();
        _exit(0);
    }
    const auto childStart = ProcessTree::startTimeOf(child);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(childStart);
    EXPECT_GE(*childStart, *mine);
    EXPECT_FALSE(ProcessTree::startTimeOf(child));
    EXPECT_FALSE(ProcessTree::startTimeOf(0));
}
