/*
 * End-to-end tests that start the real Ferrovel binary through AppProcess on the test desktop and
 * judge it only from outside: exit codes, stdout and stderr, its log file, its tray item over
 * D-Bus, and its windows through xdotool and xprop. The helpers below wrap those tools: counting
 * visible windows by exact title, pressing Escape in one, clicking a tray menu item through
 * com.canonical.dbusmenu with gdbus, and reading X properties. Each test builds its own
 * AppProcess, so each run has its own home, setup.json and events.ndjson. Events are written as
 * NDJSON lines before the start or while the process runs.
 */
#include "AppProcess.h"
#include "DesktopGuard.h"

#include <QProcess>
#include <QRegularExpression>

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace ferrovel::testing {
namespace {

// Wall-clock milliseconds since the epoch, used for the ts of events and the at of setup files.
// Tests subtract offsets to date things in the past, for example 3'600'000 for one hour.
std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// How many visible windows carry exactly this title.
int visibleWindows(const std::string& title)
{
    // The title sits between ^ and $ in the pattern xdotool matches, so "Ferrovel" does not also
    // count "Ferrovel card" or "Ferrovel Settings". stderr is dropped, so only window ids remain,
    // one per line.
    const std::string out = shell("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null");
    // Each id ends with a newline, so two matching windows give "id\nid\n" and a count of 2. No
    // match gives empty output and 0.
    return static_cast<int>(std::count(out.begin(), out.end(), '\n'));
}

bool waitForWindows(const std::string& title, int count, int limitMs = 5000)
{
    // Waits for an exact count, so a count of 0 waits for the windows to go away rather than
    // passing while they are still shown.
    return runUntil([&] { return visibleWindows(title) == count; }, limitMs);
}

// Brings the visible window with exactly this title to the front and presses Escape in it.
void pressEscapeIn(const std::string& title)
{
    // head -n1 acts on the first match only. windowactivate --sync waits until that window is
    // active before the key is sent, so Escape reaches it and not whatever held focus.
    shell("xdotool search --onlyvisible --name '^" + title
        + "$' | head -n1 | xargs -I{} xdotool windowactivate --sync {} key Escape");
}

// Clicks the tray menu's item with this label, as a host does through com.canonical.dbusmenu.
bool clickMenuItem(AppProcess& app, const QString& label)
{
    const auto item = app.trayItem();
    if (!item)
        return false;
    const std::string dest = item->toStdString();
    // GetLayout from the root item (0) at any depth (-1) returns the whole menu tree, asking only
    // for labels. gdbus prints the reply as GVariant text, which the pattern below reads.
    const QString layout = QString::fromStdString(shell("gdbus call --session -d " + dest
        + " -o /MenuBar -m com.canonical.dbusmenu.GetLayout -- 0 -1 \"['label']\" 2>/dev/null"));
    // [^}]* keeps the match inside one item's property dictionary, and the label is escaped so it
    // matches literally. For example, "(3, {'label': <'Open board'>}" captures 3 as the item id.
    const QRegularExpression entry(QStringLiteral("\\((\\d+), \\{[^}]*'label': <'")
        + QRegularExpression::escape(label) + QStringLiteral("'>"));
    const QRegularExpressionMatch match = entry.match(layout);
    if (!match.hasMatch())
        return false;
    // Sends the "clicked" event with data <0> and timestamp 0 to the found id. Its output is
    // discarded, so true only means the item was found, not that the click had an effect.
    shell("gdbus call --session -d " + dest + " -o /MenuBar -m com.canonical.dbusmenu.Event "
        + match.captured(1).toStdString() + " clicked '<0>' 0 >/dev/null 2>&1");
    return true;
}

// One X property of the visible window with exactly this title, as xprop prints it.
std::string windowProperty(const std::string& title, const std::string& property)
{
    // $(...) supplies the id of the first visible window with the title. The result is xprop's raw
    // text, which the tests search with find.
    return shell("xprop -id \"$(xdotool search --onlyvisible --name '^" + title + "$' | head -n1)\" "
        + property + " 2>/dev/null");
}

class ShellApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app();
        // Every test needs a display, a connected session bus and a working xdotool, since the
        // helpers above shell out to it.
        REQUIRE_DESKTOP_PART(std::getenv("DISPLAY") != nullptr && QDBusConnection::sessionBus().isConnected()
                && shell("xdotool version 2>/dev/null").size() > 0,
            "a display, a session bus and xdotool");
        // Without a StatusNotifierWatcher on the session bus, trayItem never finds anything and
        // waitForTrayItem would always time out.
        REQUIRE_DESKTOP_PART(QDBusConnection::sessionBus().interface()->isServiceRegistered(
                                 QStringLiteral("org.kde.StatusNotifierWatcher")),
            "a tray host");
    }
};

TEST_F(ShellApp, IconSheetIsWrittenAndNothingElseStarts)
{
    AppProcess ferrovel;
    // --menu-icon-sheet writes the sheet and exits 0 without the normal start: no "Ferrovel
    // started" in the log and no tray item.
    EXPECT_EQ(ferrovel.run({QStringLiteral("--menu-icon-sheet")}), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(ferrovel.supportDir() / "menu-icon-sheet.png"));
    EXPECT_EQ(ferrovel.log().find("Ferrovel started"), std::string::npos) << ferrovel.log();
    EXPECT_FALSE(ferrovel.trayItem().has_value());

    // A link in the sheet's place is left alone, and its target too.
    AppProcess linked;
    std::filesystem::create_directories(linked.supportDir());
    const auto target = linked.home() / ".bashrc";
    std::ofstream(target) << "# mine\n";
    // The sheet's path is a link to a file in the temporary home. The run must exit 1, leave the
    // target's text as it was and leave the link in place, so nothing is written through the link.
    std::filesystem::create_symlink(target, linked.supportDir() / "menu-icon-sheet.png");
    EXPECT_EQ(linked.run({QStringLiteral("--menu-icon-sheet")}), 1);
    std::ifstream kept(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "# mine\n");
    EXPECT_TRUE(std::filesystem::is_symlink(linked.supportDir() / "menu-icon-sheet.png"));
}

TEST_F(ShellApp, CommandLineMistakesExitTwoWithAMessage)
{
    // An unknown option and a stray positional argument each get a fresh AppProcess, and each must
    // end with exit code 2.
    for (const QString& argument : {QStringLiteral("--bogus"), QStringLiteral("stray")}) {
        AppProcess ferrovel;
        EXPECT_EQ(ferrovel.run({argument}), 2) << argument.toStdString();
        const QString error = QString::fromLocal8Bit(ferrovel.process().readAllStandardError());
        // For "--bogus", mid(2) drops the two dashes and the message is searched for "bogus". For
        // "stray", the whole word is searched. Either way the message must also point to --help.
        EXPECT_TRUE(error.contains(argument.startsWith(QLatin1Char('-')) ? argument.mid(2) : argument))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("--help"))) << error.toStdString();
    }
}

TEST_F(ShellApp, HelpNamesTheProgram)
{
    AppProcess ferrovel;
    // Help exits 0 and goes to stdout, not to stderr as the mistakes above do.
    EXPECT_EQ(ferrovel.run({QStringLiteral("--help")}), 0);
    const QString help = QString::fromLocal8Bit(ferrovel.process().readAllStandardOutput());
    EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: ferrovel [options]"))) << help.toStdString();
    EXPECT_TRUE(help.contains(QStringLiteral("--background"))) << help.toStdString();
}

TEST_F(ShellApp, TrayIconFollowsTheBoardAndTheCardTogglesOverDBus)
{
    AppProcess ferrovel;
    // Setup version 2, dated an hour ago, counts as current (see the "current" case below), so no
    // welcome window appears.
    ferrovel.writeSetup(2, nowMs() - 3'600'000);
    // The board stays hidden: while it is the active window, a cancellation counts as seen at once.
    ferrovel.start({QStringLiteral("--background")});
    ASSERT_TRUE(ferrovel.waitForTrayItem());
    EXPECT_TRUE(runUntil([&] { return ferrovel.toolTip() == QStringLiteral("Ferrovel, idle"); }))
        << ferrovel.toolTip().toStdString();
    EXPECT_EQ(ferrovel.itemProperty(QStringLiteral("IconName")).toString(),
        QStringLiteral("ferrovel-idle-symbolic"));

    // An agent run of half a minute that fails: the icon turns to the red ticket, drawn rather than themed.
    const std::int64_t t = nowMs();
    // All three events share src, kind and id, so they describe one agent run from t-30 s to t
    // that ends with exit 1. The tool tip is polled until it says "cancelled".
    ferrovel.appendEvent(R"({"v":1,"ts":)" + std::to_string(t - 30000)
        + R"(,"src":"claude","kind":"agent","id":"e2e-agent","event":"start","folder":"/tmp/project"})");
    ferrovel.appendEvent(R"({"v":1,"ts":)" + std::to_string(t - 29000)
        + R"(,"src":"claude","kind":"agent","id":"e2e-agent","event":"resume","title":"Tidy up"})");
    ferrovel.appendEvent(R"({"v":1,"ts":)" + std::to_string(t)
        + R"(,"src":"claude","kind":"agent","id":"e2e-agent","event":"stop","exit":1})");
    ASSERT_TRUE(runUntil([&] { return ferrovel.toolTip().contains(QStringLiteral("cancelled")); }))
        << ferrovel.toolTip().toStdString();
    EXPECT_EQ(ferrovel.itemProperty(QStringLiteral("IconName")).toString(), QString());

    // Activate opens the card, and opening it counts as seeing the cancellation.
    ASSERT_TRUE(ferrovel.callItem(QStringLiteral("Activate")));
    // callItem sent Activate with the point (10, 10). The card's window has the title "Ferrovel
    // card".
    EXPECT_TRUE(waitForWindows("Ferrovel card", 1));
    EXPECT_TRUE(runUntil([&] { return ferrovel.toolTip() == QStringLiteral("Ferrovel, idle"); }))
        << ferrovel.toolTip().toStdString();

    // A second Activate closes it; Escape closes a reopened one.
    ASSERT_TRUE(ferrovel.callItem(QStringLiteral("Activate")));
    EXPECT_TRUE(waitForWindows("Ferrovel card", 0));
    ASSERT_TRUE(ferrovel.callItem(QStringLiteral("Activate")));
    ASSERT_TRUE(waitForWindows("Ferrovel card", 1));
    // This key goes to whichever window has focus, so it relies on the card holding focus after it
    // reopens.
    shell("xdotool key Escape");
    EXPECT_TRUE(waitForWindows("Ferrovel card", 0));

    // terminate gives 0 only when SIGTERM leads to a normal exit with code 0. A crash or a hang
    // gives -1, and a crash also prints stderr.
    EXPECT_EQ(ferrovel.terminate(), 0);
}

TEST_F(ShellApp, WelcomeShowsOnlyWhenSetupIsNotCurrent)
{
    // name labels the trace. An empty setupVersion means no setup.json is written. welcomes is the
    // expected number of "Set up Ferrovel" windows.
    struct Case
    {
        const char* name;
        std::optional<std::int64_t> setupVersion;
        int welcomes;
    };
    for (const Case& c :
        {Case {"current", 2, 0}, Case {"outdated", 1, 1}, Case {"missing", std::nullopt, 1}}) {
        SCOPED_TRACE(c.name);
        AppProcess ferrovel;
        if (c.setupVersion)
            ferrovel.writeSetup(*c.setupVersion, nowMs() - 3'600'000);
        // Started without --background, so the board "Ferrovel" must show in every case, whatever
        // the setup state.
        ferrovel.start();
        ASSERT_TRUE(ferrovel.waitForTrayItem());
        EXPECT_TRUE(waitForWindows("Ferrovel", 1));
        EXPECT_TRUE(waitForWindows("Set up Ferrovel", c.welcomes));
        if (c.welcomes == 1) {
            // The welcome is dismissed before terminate, so each case ends with no dialog open.
            pressEscapeIn("Set up Ferrovel");
            EXPECT_TRUE(waitForWindows("Set up Ferrovel", 0));
        }
        EXPECT_EQ(ferrovel.terminate(), 0);
    }
}

TEST_F(ShellApp, BackgroundLaunchKeepsEverythingHiddenUntilOpenBoard)
{
    AppProcess ferrovel;
    ferrovel.start({QStringLiteral("--background")});
    ASSERT_TRUE(ferrovel.waitForTrayItem());
    // A predicate that never holds makes runUntil last its whole 500 ms, a fixed pause. Windows
    // that might appear get time to do so before the counts of 0 below, which would otherwise pass
    // at once.
    runUntil([] { return false; }, 500);
    EXPECT_EQ(visibleWindows("Set up Ferrovel"), 0);
    EXPECT_EQ(visibleWindows("Ferrovel"), 0);

    ASSERT_TRUE(clickMenuItem(ferrovel, QStringLiteral("Open board")));
    EXPECT_TRUE(waitForWindows("Ferrovel", 1));
    // No setup.json was written, which shows the welcome on a normal start (the "missing" case).
    // After a --background start it stays hidden even once the board opens.
    EXPECT_EQ(visibleWindows("Set up Ferrovel"), 0);
    EXPECT_EQ(ferrovel.terminate(), 0);
}

TEST_F(ShellApp, SecondLaunchOpensTheFirstOnesBoardAndExitsZero)
{
    AppProcess first;
    first.start({QStringLiteral("--background")});
    ASSERT_TRUE(first.waitForTrayItem());
    EXPECT_EQ(visibleWindows("Ferrovel"), 0);

    AppProcess second;
    // The second process has its own home and support folder. Its log lacking "Ferrovel started",
    // and it having no tray item, show it did not start an instance of its own. The first one's
    // board appears instead.
    EXPECT_EQ(second.run({}), 0);
    EXPECT_FALSE(second.trayItem().has_value());
    EXPECT_EQ(second.log().find("Ferrovel started"), std::string::npos);
    EXPECT_TRUE(waitForWindows("Ferrovel", 1));
    EXPECT_EQ(first.terminate(), 0);
}

TEST_F(ShellApp, SettingsTwiceGivesOneWindowAndEscapeClosesIt)
{
    AppProcess ferrovel;
    ferrovel.start({QStringLiteral("--background")});
    ASSERT_TRUE(ferrovel.waitForTrayItem());
    ASSERT_TRUE(clickMenuItem(ferrovel, QStringLiteral("Settings…")));
    ASSERT_TRUE(waitForWindows("Ferrovel Settings", 1));
    ASSERT_TRUE(clickMenuItem(ferrovel, QStringLiteral("Settings…")));
    // A fixed pause, so a second Settings window would have time to show before the count is
    // checked to still be 1.
    runUntil([] { return false; }, 500);
    EXPECT_EQ(visibleWindows("Ferrovel Settings"), 1);
    // Escape closes it, as it does every dialog.
    pressEscapeIn("Ferrovel Settings");
    EXPECT_TRUE(waitForWindows("Ferrovel Settings", 0));
    EXPECT_EQ(ferrovel.terminate(), 0);
}

TEST_F(ShellApp, BoardHasItsSizesADarkFrameAndFloatsOnTopFromItsToolBar)
{
    AppProcess ferrovel;
    ferrovel.writeSetup(2, nowMs() - 3'600'000);
    ferrovel.start();
    ASSERT_TRUE(ferrovel.waitForTrayItem());
    ASSERT_TRUE(waitForWindows("Ferrovel", 1));
    const std::string hints = windowProperty("Ferrovel", "WM_NORMAL_HINTS");
    // xprop prints WM_NORMAL_HINTS as lines such as "program specified size: 1180 by 780", so
    // substrings are searched rather than whole lines.
    EXPECT_NE(hints.find("size: 1180 by 780"), std::string::npos) << hints;
    EXPECT_NE(hints.find("minimum size: 1000 by 560"), std::string::npos) << hints;
    // xprop prints string properties in quotes, so the dark variant shows up as "dark" with its
    // quotes.
    EXPECT_NE(windowProperty("Ferrovel", "_GTK_THEME_VARIANT").find("\"dark\""), std::string::npos);

    // The pin is the tool bar's first button; floating on top gives the window a new native window,
    // which must ask for the dark frame again.
    shell("xdotool search --onlyvisible --name '^Ferrovel$' | head -n1 | xargs -I{} xdotool windowactivate "
          "--sync {} "
          "mousemove --window {} 20 18 click 1");
    // The click at (20, 18) inside the window hits the pin. The window manager's state is polled
    // until it lists _NET_WM_STATE_ABOVE.
    EXPECT_TRUE(runUntil([] {
        return windowProperty("Ferrovel", "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE") != std::string::npos;
    })) << windowProperty("Ferrovel", "_NET_WM_STATE");
    // Checked again after pinning, since the new native window must carry the dark variant too.
    EXPECT_NE(windowProperty("Ferrovel", "_GTK_THEME_VARIANT").find("\"dark\""), std::string::npos);

    ASSERT_TRUE(clickMenuItem(ferrovel, QStringLiteral("Settings…")));
    ASSERT_TRUE(waitForWindows("Ferrovel Settings", 1));
    // The Settings window asks for the same dark frame as the board.
    EXPECT_NE(windowProperty("Ferrovel Settings", "_GTK_THEME_VARIANT").find("\"dark\""), std::string::npos);
    EXPECT_EQ(ferrovel.terminate(), 0);
}

TEST_F(ShellApp, WithoutATrayClosingTheBoardQuits)
{
    AppProcess ferrovel;
    ferrovel.writeSetup(2, nowMs() - 3'600'000);
    // A session bus of its own has no tray host, and the test display has no XEmbed tray either.
    ferrovel.start({}, {QStringLiteral("dbus-run-session"), QStringLiteral("--")});
    ASSERT_TRUE(waitForWindows("Ferrovel", 1));
    // Polls the log until the app reports it found no tray.
    ASSERT_TRUE(runUntil([&] { return ferrovel.log().find("no tray:") != std::string::npos; }))
        << ferrovel.log();
    // trayItem looks on the test's session bus, while the app runs on the bus dbus-run-session
    // created, so no item can be found here.
    EXPECT_EQ(ferrovel.trayItem(), std::nullopt);

    // Closed as a user closes it: the window manager's Alt+F4.
    shell("xdotool search --onlyvisible --name '^Ferrovel$' | head -n1 | xargs -I{} xdotool windowactivate "
          "--sync {} key alt+F4");
    // The process is awaited directly rather than through terminate, which would send SIGTERM and
    // change which stop reason is logged.
    ASSERT_TRUE(ferrovel.process().waitForFinished(10000));
    EXPECT_EQ(ferrovel.process().exitCode(), 0);
    EXPECT_NE(ferrovel.log().find("the board was closed, so Ferrovel quits"), std::string::npos)
        << ferrovel.log();
    EXPECT_NE(ferrovel.log().find("Ferrovel stopped (board closed, no tray)"), std::string::npos)
        << ferrovel.log();
}

TEST_F(ShellApp, QuittingBySignalOrMenuIsCleanAndLogged)
{
    {
        // Each block has its own AppProcess in its own scope, so the first is stopped and
        // destroyed before the second starts.
        AppProcess ferrovel;
        ferrovel.start({QStringLiteral("--background")});
        ASSERT_TRUE(ferrovel.waitForTrayItem());
        EXPECT_EQ(ferrovel.terminate(), 0);
        // The log names the reason for stopping: SIGTERM here, "quit" after the menu item below.
        EXPECT_NE(ferrovel.log().find("Ferrovel stopped (SIGTERM)"), std::string::npos) << ferrovel.log();
    }
    {
        AppProcess ferrovel;
        ferrovel.start({QStringLiteral("--background")});
        ASSERT_TRUE(ferrovel.waitForTrayItem());
        ASSERT_TRUE(clickMenuItem(ferrovel, QStringLiteral("Quit Ferrovel")));
        // No signal is sent; the menu click alone must end the process within 10 s.
        ASSERT_TRUE(ferrovel.process().waitForFinished(10000));
        EXPECT_EQ(ferrovel.process().exitCode(), 0);
        EXPECT_NE(ferrovel.log().find("Ferrovel stopped (quit)"), std::string::npos) << ferrovel.log();
    }
}

} // namespace
} // namespace ferrovel::testing

namespace ferrovel::testing {
namespace {

// Counts log lines whose text after the first space starts with prefix. A line with no space never
// counts, and the prefix must sit right after that space. For example, "x rebuilt 4" counts for
// "rebuilt ", but "x was rebuilt" does not.
int countLines(const std::string& log, const std::string& prefix)
{
    int n = 0;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const auto space = line.find(' ');
        if (space != std::string::npos && line.compare(space + 1, prefix.size(), prefix) == 0)
            ++n;
    }
    return n;
}

} // namespace

// Quitting and starting again keeps what still runs: the agent that waits is back on the tray at once,
// without a call, and the file is followed from where the history ended.
TEST_F(ShellApp, ARestartBringsBackTheAgentThatWaitsSilently)
{
    AppProcess ferrovel;
    ferrovel.writeSetup(2, nowMs() - 3'600'000);
    const std::int64_t t = nowMs();
    // The fields every event of this agent shares, so all its lines name the same id.
    const std::string agent = R"(,"src":"claude","kind":"agent","id":"e2e-wait")";
    ferrovel.appendEvent(R"({"v":1,"ts":)" + std::to_string(t - 600'000) + agent
        + R"(,"event":"start","folder":"/tmp/project"})");
    ferrovel.appendEvent(
        R"({"v":1,"ts":)" + std::to_string(t - 590'000) + agent + R"(,"event":"resume","title":"Tidy up"})");
    // Start 10 minutes ago, resume, then a wait 5 minutes ago: the agent is left waiting on the
    // user.
    ferrovel.appendEvent(R"({"v":1,"ts":)" + std::to_string(t - 300'000) + agent
        + R"(,"event":"wait","note":"Claude needs your permission to use Bash"})");
    // Both runs reuse one AppProcess, so the home, events file and log are the same each time and
    // the history is read again on the second start.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ferrovel.start({QStringLiteral("--background")});
        ASSERT_TRUE(ferrovel.waitForTrayItem());
        EXPECT_TRUE(runUntil([&] {
            return ferrovel.toolTip() == QStringLiteral("Ferrovel, agent 1 needs you");
        })) << ferrovel.toolTip().toStdString();
        EXPECT_EQ(ferrovel.terminate(), 0);
    }
    const std::string log = ferrovel.log();
    // The log accumulates across starts in the same support folder, so it must hold exactly one
    // "rebuilt " line per start. None of the three voice lines may appear in either run.
    EXPECT_EQ(countLines(log, "rebuilt "), 2) << log;
    EXPECT_EQ(countLines(log, "held: ") + countLines(log, "SPEAK") + countLines(log, "SILENT"), 0) << log;

    // Then the file is followed: the user answers and the agent runs on.
    ferrovel.start({QStringLiteral("--background")});
    ASSERT_TRUE(ferrovel.waitForTrayItem());
    ASSERT_TRUE(
        runUntil([&] { return ferrovel.toolTip() == QStringLiteral("Ferrovel, agent 1 needs you"); }));
    // Appended while the process runs, dated now, so the app can only see it by following the file
    // after its rebuild.
    ferrovel.appendEvent(
        R"({"v":1,"ts":)" + std::to_string(nowMs()) + agent + R"(,"event":"resume","cause":"tool"})");
    EXPECT_TRUE(runUntil([&] {
        return ferrovel.toolTip() == QStringLiteral("Ferrovel, platform 1 running");
    })) << ferrovel.toolTip().toStdString();
    EXPECT_EQ(ferrovel.terminate(), 0);
}

// Without a sound server the log and the voice state say so, a call is marked as not heard, and all is
// as before once a server answers.
TEST_F(ShellApp, NoSoundServerIsSaidAndTheVoiceComesBackWithTheServer)
{
    // A folder for a PulseAudio server of the test's own. Its socket path is given to the app
    // before any server listens there.
    TempDir pulse;
    std::filesystem::create_directories(pulse.path() / "run");
    std::filesystem::create_directories(pulse.path() / "home");
    const std::string socket = (pulse.path() / "run" / "native").string();
    AppProcess ferrovel;
    ferrovel.writeSetup(2, nowMs() - 3'600'000);
    // Set before start, since setVariable takes effect only at the next start. Until the server
    // below starts, nothing listens at that socket.
    ferrovel.setVariable(QStringLiteral("PULSE_SERVER"), QString::fromStdString("unix:" + socket));
    ferrovel.start({QStringLiteral("--background")});
    ASSERT_TRUE(ferrovel.waitForTrayItem());
    // Exactly one line is expected, not one per attempt to reach the server.
    ASSERT_TRUE(runUntil([&] { return countLines(ferrovel.log(), "voice: no sound server") == 1; }))
        << ferrovel.log();

    // A long command fails: its call is due after three seconds and cannot be heard.
    const std::int64_t t = nowMs();
    // A shell command event: src "shell" with no kind, started 30 s before it stops with exit 2.
    ferrovel.appendEvent(R"({"v":1,"ts":)" + std::to_string(t - 30'000)
        + R"(,"src":"shell","id":"e2e-cmd","event":"start","cmd":"make test"})");
    ferrovel.appendEvent(
        R"({"v":1,"ts":)" + std::to_string(t) + R"(,"src":"shell","id":"e2e-cmd","event":"stop","exit":2})");
    // 15 s leaves room beyond the three-second delay before the call is due.
    EXPECT_TRUE(runUntil([&] { return countLines(ferrovel.log(), "SILENT (no sound): ") == 1; }, 15000))
        << ferrovel.log();

    // A server appears at that address: the watch finds it within a few seconds.
    std::ofstream(pulse.path() / "server.pa")
        << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << socket
        << "\nload-module module-null-sink\n";
    // The config serves the native protocol on the app's socket with anonymous auth, so no cookie
    // is needed. The null sink gives it an output device with no hardware.
    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // HOME, runtime and state paths all point into the temporary folder, so the server reads and
    // writes nothing of the real user's.
    env.insert(QStringLiteral("HOME"), QString::fromStdString((pulse.path() / "home").string()));
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), QString::fromStdString((pulse.path() / "run").string()));
    env.insert(QStringLiteral("PULSE_STATE_PATH"), QString::fromStdString((pulse.path() / "home").string()));
    // Off the session bus, where the test desktop's own server already has its name.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    server.setProcessEnvironment(env);
    // -n skips the default script and -F loads this one. It runs in the foreground so QProcess
    // owns it, never exits when idle and writes no pid file.
    server.start(QStringLiteral("pulseaudio"),
        {QStringLiteral("-n"), QStringLiteral("-F"),
            QString::fromStdString((pulse.path() / "server.pa").string()), QStringLiteral("--daemonize=no"),
            QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no")});
    ASSERT_TRUE(server.waitForStarted(5000));
    // The app must notice the server on its own and log its return exactly once within 20 s.
    EXPECT_TRUE(runUntil([&] { return countLines(ferrovel.log(), "voice: sound server back") == 1; }, 20000))
        << ferrovel.log();
    EXPECT_EQ(ferrovel.terminate(), 0);
    // The server is stopped only after the app has ended, and killed if it does not end within 5
    // s.
    server.terminate();
    if (!server.waitForFinished(5000))
        server.kill();
}

} // namespace ferrovel::testing
