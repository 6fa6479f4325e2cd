// From a command typed in a real terminal to that terminal brought to the front: xterm windows running
// zsh and bash with the installed hooks, and zsh inside tmux, under a window manager on the virtual
// desktop. The start lines must carry where they ran, and raising that place must make the right xterm
// (and tmux pane) active.

#include "DesktopGuard.h"
#include "HookTestSupport.h"
#include "QtEventLoop.h"
#include "Xterm.h"
#include "core/Event.h"
#include "terminal/ProcessTree.h"
#include "terminal/TerminalRaiser.h"
#include "terminal/X11Activator.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace ferrovel;
using namespace ferrovel::test;
using ferrovel::testing::activeWindow;
using ferrovel::testing::runUntil;
using ferrovel::testing::shell;

namespace {

// A user with the hooks installed, whose terminals run on this display.
struct User
{
    TempDir home;
    std::vector<std::string> env;

    User()
    {
        env = userEnvironment(
            home.path().string(), {std::string("DISPLAY=") + std::getenv("DISPLAY"), "SHELL=/usr/bin/zsh"});
        writeText(home.path().string() + "/.zshrc", "PS1='$ '\n");
        writeText(home.path().string() + "/.bashrc", "PS1='$ '\n");
        const auto setup = run({shareDir() + "/setup/install.sh"}, env);
        EXPECT_EQ(setup.status, 0) << setup.err;
        // Each shell says when it has read its start-up file, hooks and all, so typing waits for it.
        for (const char* rc : {"/.zshrc", "/.bashrc"})
            writeText(home.path().string() + rc,
                readText(home.path().string() + rc) + ": >\"$HOME/ready-${0##*/}-$$\"\n");
    }
    // Whether a shell of that name has read its start-up file.
    bool ready(const std::string& shellName) const
    {
        return shell("ls '" + home.path().string() + "' | grep -c '^ready-" + shellName + "-'") != "0\n";
    }

    std::vector<Event> starts() const
    {
        std::vector<Event> out;
        for (const auto& line : linesOf(readText(home.path().string() + "/.ferrovel/events.ndjson")))
            if (auto e = Event::parse(line); e && e->src == "shell" && e->event == Event::Name::start)
                out.push_back(*e);
        return out;
    }
    // The start of the command line `cmd`, once it is there.
    std::optional<Event> startOf(const std::string& cmd) const
    {
        std::optional<Event> found;
        // Generous: under a sanitizer on a busy machine a shell takes its time.
        runUntil(
            [&] {
                for (const auto& e : starts())
                    if (e.cmd == cmd)
                        found = e;
                return found.has_value();
            },
            30000);
        return found;
    }
};

struct Xterm
{
    QProcess process;
    std::int64_t window = 0;

    Xterm(const User& user, const std::string& title, const QStringList& command)
    {
        QProcessEnvironment env;
        for (const auto& kv : user.env) {
            const auto eq = kv.find('=');
            env.insert(QString::fromStdString(kv.substr(0, eq)), QString::fromStdString(kv.substr(eq + 1)));
        }
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("xterm"),
            QStringList {QStringLiteral("-xrm"), QStringLiteral("XTerm*allowSendEvents: true"),
                QStringLiteral("-title"), QString::fromStdString(title), QStringLiteral("-e")}
                + command);
        runUntil([&] {
            const std::string id = shell("xdotool search --limit 1 --name '^" + title + "$' 2>/dev/null");
            window = id.empty() ? 0 : std::stoll(id);
            return window != 0;
        });
    }
    ~Xterm()
    {
        process.kill();
        process.waitForFinished(2000);
    }
    // Types a line into the terminal as a user would: the window in front, then the keys.
    void typeLine(const std::string& text) const
    {
        // The keys go to the window itself (the xterm accepts them: allowSendEvents), so a window that
        // another test brings up meanwhile cannot take them.
        shell("xdotool windowactivate --sync " + std::to_string(window));
        const std::string w = std::to_string(window);
        shell("xdotool type --window " + w + " --delay 15 '" + text + "' && xdotool key --window " + w
            + " Return");
    }
};

class TerminalHooksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ferrovel::testing::app();
        REQUIRE_DESKTOP_PART(std::getenv("DISPLAY")
                && shell("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id")
                    != std::string::npos,
            "a display with a window manager");
    }
};

} // namespace

TEST_F(TerminalHooksTest, AStartTypedInZshOrBashLeadsBackToItsXterm)
{
    User user;
    Xterm zsh(user, "ferrovel-zsh", {QStringLiteral("zsh"), QStringLiteral("-i")});
    Xterm bash(user, "ferrovel-bash", {QStringLiteral("bash"), QStringLiteral("-i")});
    ASSERT_TRUE(zsh.window && bash.window);
    ASSERT_TRUE(runUntil([&] { return user.ready("zsh") && user.ready("bash"); }));

    zsh.typeLine("true from-zsh");
    bash.typeLine("true from-bash");
    const auto fromZsh = user.startOf("true from-zsh");
    const auto fromBash = user.startOf("true from-bash");
    ASSERT_TRUE(fromZsh && fromBash);
    for (const auto* start : {&*fromZsh, &*fromBash}) {
        ASSERT_TRUE(start->term) << *start->cmd;
        ASSERT_TRUE(start->term->pid && start->term->window) << "xterm sets WINDOWID";
        EXPECT_TRUE(ProcessTree::isOwn(*start->term->pid));
    }

    TerminalRaiser raiser(std::make_unique<X11Activator>());
    ASSERT_TRUE(runUntil([&] { return activeWindow() == bash.window; }));
    EXPECT_TRUE(raiser.raise(fromZsh->term).raised);
    EXPECT_TRUE(runUntil([&] { return activeWindow() == zsh.window; }));
    EXPECT_TRUE(raiser.raise(fromBash->term).raised);
    EXPECT_TRUE(runUntil([&] { return activeWindow() == bash.window; }));
}

TEST_F(TerminalHooksTest, AStartInsideTmuxLeadsBackToItsPaneAndXterm)
{
    User user;
    const std::string socket = user.home.path().string() + "/tmux";
    const auto tmux
        = [&](const std::string& args) { return shell("tmux -S '" + socket + "' " + args + " 2>/dev/null"); };
    Xterm other(user, "ferrovel-other", {QStringLiteral("zsh"), QStringLiteral("-i")});
    ASSERT_TRUE(runUntil([&] { return user.ready("zsh"); }));
    Xterm term(user, "ferrovel-tmux",
        {QStringLiteral("tmux"), QStringLiteral("-f"), QStringLiteral("/dev/null"), QStringLiteral("-S"),
            QString::fromStdString(socket), QStringLiteral("new-session"), QStringLiteral("-s"),
            QStringLiteral("main")});
    ASSERT_TRUE(runUntil([&] { return tmux("list-clients").find("main") != std::string::npos; }));
    ASSERT_TRUE(runUntil([&] { return tmux("capture-pane -p -t main").find("$") != std::string::npos; }));

    tmux("send-keys -t main 'true in-tmux' Enter");
    const auto start = user.startOf("true in-tmux");
    ASSERT_TRUE(start && start->term);
    ASSERT_TRUE(start->term->tmux && start->term->pane) << "inside tmux the start names its pane";
    EXPECT_EQ(start->term->tmux->substr(0, socket.size()), socket);

    // Another window in that session becomes current, another xterm comes to the front.
    tmux("new-window -t main");
    other.typeLine("true");
    ASSERT_TRUE(runUntil([&] { return activeWindow() == other.window; }));
    ASSERT_NE(tmux("display -p '#{pane_id}'"), *start->term->pane + "\n");

    TerminalRaiser raiser(std::make_unique<X11Activator>());
    const auto outcome = raiser.raise(start->term);
    EXPECT_TRUE(outcome.raised) << outcome.why;
    EXPECT_EQ(tmux("display -p '#{pane_id}'"), *start->term->pane + "\n");
    EXPECT_TRUE(runUntil([&] { return activeWindow() == term.window; }));
    tmux("kill-server");
}
