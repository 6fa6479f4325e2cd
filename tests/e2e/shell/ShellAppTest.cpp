#include "AppProcess.h"
#include "DesktopGuard.h"

#include <QRegularExpression>

#include <chrono>
#include <gtest/gtest.h>

namespace ferrovel::testing {
namespace {

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// How many visible windows carry exactly this title.
int visibleWindows(const std::string& title)
{
    const std::string out = shell("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null");
    return static_cast<int>(std::count(out.begin(), out.end(), '\n'));
}

bool waitForWindows(const std::string& title, int count, int limitMs = 5000)
{
    return runUntil([&] { return visibleWindows(title) == count; }, limitMs);
}

// Clicks the tray menu's item with this label, as a host does through com.canonical.dbusmenu.
bool clickMenuItem(AppProcess& app, const QString& label)
{
    const auto item = app.trayItem();
    if (!item)
        return false;
    const std::string dest = item->toStdString();
    const QString layout = QString::fromStdString(shell("gdbus call --session -d " + dest
        + " -o /MenuBar -m com.canonical.dbusmenu.GetLayout -- 0 -1 \"['label']\" 2>/dev/null"));
    const QRegularExpression entry(QStringLiteral("\\((\\d+), \\{[^}]*'label': <'")
        + QRegularExpression::escape(label) + QStringLiteral("'>"));
    const QRegularExpressionMatch match = entry.match(layout);
    if (!match.hasMatch())
        return false;
    shell("gdbus call --session -d " + dest + " -o /MenuBar -m com.canonical.dbusmenu.Event "
        + match.captured(1).toStdString() + " clicked '<0>' 0 >/dev/null 2>&1");
    return true;
}

// One X property of the visible window with exactly this title, as xprop prints it.
std::string windowProperty(const std::string& title, const std::string& property)
{
    return shell("xprop -id \"$(xdotool search --onlyvisible --name '^" + title + "$' | head -n1)\" "
        + property + " 2>/dev/null");
}

class ShellApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app();
        REQUIRE_DESKTOP_PART(std::getenv("DISPLAY") != nullptr && QDBusConnection::sessionBus().isConnected()
                && shell("xdotool version 2>/dev/null").size() > 0,
            "a display, a session bus and xdotool");
        REQUIRE_DESKTOP_PART(QDBusConnection::sessionBus().interface()->isServiceRegistered(
                                 QStringLiteral("org.kde.StatusNotifierWatcher")),
            "a tray host");
    }
};

TEST_F(ShellApp, IconSheetIsWrittenAndNothingElseStarts)
{
    AppProcess ferrovel;
    EXPECT_EQ(ferrovel.run({QStringLiteral("--menu-icon-sheet")}), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(ferrovel.supportDir() / "menu-icon-sheet.png"));
    EXPECT_EQ(ferrovel.log().find("Ferrovel started"), std::string::npos) << ferrovel.log();
    EXPECT_FALSE(ferrovel.trayItem().has_value());

    // A link in the sheet's place is left alone, and its target too.
    AppProcess linked;
    std::filesystem::create_directories(linked.supportDir());
    const auto target = linked.home() / ".bashrc";
    std::ofstream(target) << "# mine\n";
    std::filesystem::create_symlink(target, linked.supportDir() / "menu-icon-sheet.png");
    EXPECT_EQ(linked.run({QStringLiteral("--menu-icon-sheet")}), 1);
    std::ifstream kept(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "# mine\n");
    EXPECT_TRUE(std::filesystem::is_symlink(linked.supportDir() / "menu-icon-sheet.png"));
}

TEST_F(ShellApp, CommandLineMistakesExitTwoWithAMessage)
{
    for (const QString& argument : {QStringLiteral("--bogus"), QStringLiteral("stray")}) {
        AppProcess ferrovel;
        EXPECT_EQ(ferrovel.run({argument}), 2) << argument.toStdString();
        const QString error = QString::fromLocal8Bit(ferrovel.process().readAllStandardError());
        EXPECT_TRUE(error.contains(argument.startsWith(QLatin1Char('-')) ? argument.mid(2) : argument))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("--help"))) << error.toStdString();
    }
}

TEST_F(ShellApp, TrayIconFollowsTheBoardAndTheCardTogglesOverDBus)
{
    AppProcess ferrovel;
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
    EXPECT_TRUE(waitForWindows("Ferrovel card", 1));
    EXPECT_TRUE(runUntil([&] { return ferrovel.toolTip() == QStringLiteral("Ferrovel, idle"); }))
        << ferrovel.toolTip().toStdString();

    // A second Activate closes it; Escape closes a reopened one.
    ASSERT_TRUE(ferrovel.callItem(QStringLiteral("Activate")));
    EXPECT_TRUE(waitForWindows("Ferrovel card", 0));
    ASSERT_TRUE(ferrovel.callItem(QStringLiteral("Activate")));
    ASSERT_TRUE(waitForWindows("Ferrovel card", 1));
    shell("xdotool key Escape");
    EXPECT_TRUE(waitForWindows("Ferrovel card", 0));

    EXPECT_EQ(ferrovel.terminate(), 0);
}

TEST_F(ShellApp, WelcomeShowsOnlyWhenSetupIsNotCurrent)
{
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
        ferrovel.start();
        ASSERT_TRUE(ferrovel.waitForTrayItem());
        EXPECT_TRUE(waitForWindows("Ferrovel", 1));
        EXPECT_TRUE(waitForWindows("Set up Ferrovel", c.welcomes));
        EXPECT_EQ(ferrovel.terminate(), 0);
    }
}

TEST_F(ShellApp, BackgroundLaunchKeepsEverythingHiddenUntilOpenBoard)
{
    AppProcess ferrovel;
    ferrovel.start({QStringLiteral("--background")});
    ASSERT_TRUE(ferrovel.waitForTrayItem());
    runUntil([] { return false; }, 500);
    EXPECT_EQ(visibleWindows("Set up Ferrovel"), 0);
    EXPECT_EQ(visibleWindows("Ferrovel"), 0);

    ASSERT_TRUE(clickMenuItem(ferrovel, QStringLiteral("Open board")));
    EXPECT_TRUE(waitForWindows("Ferrovel", 1));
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
    EXPECT_EQ(second.run({}), 0);
    EXPECT_FALSE(second.trayItem().has_value());
    EXPECT_EQ(second.log().find("Ferrovel started"), std::string::npos);
    EXPECT_TRUE(waitForWindows("Ferrovel", 1));
    EXPECT_EQ(first.terminate(), 0);
}

TEST_F(ShellApp, SettingsTwiceGivesOneWindow)
{
    AppProcess ferrovel;
    ferrovel.start({QStringLiteral("--background")});
    ASSERT_TRUE(ferrovel.waitForTrayItem());
    ASSERT_TRUE(clickMenuItem(ferrovel, QStringLiteral("Settings…")));
    ASSERT_TRUE(waitForWindows("Ferrovel Settings", 1));
    ASSERT_TRUE(clickMenuItem(ferrovel, QStringLiteral("Settings…")));
    runUntil([] { return false; }, 500);
    EXPECT_EQ(visibleWindows("Ferrovel Settings"), 1);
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
    EXPECT_NE(hints.find("size: 1180 by 780"), std::string::npos) << hints;
    EXPECT_NE(hints.find("minimum size: 1000 by 560"), std::string::npos) << hints;
    EXPECT_NE(windowProperty("Ferrovel", "_GTK_THEME_VARIANT").find("\"dark\""), std::string::npos);

    // The pin is the tool bar's first button; floating on top gives the window a new native window,
    // which must ask for the dark frame again.
    shell("xdotool search --onlyvisible --name '^Ferrovel$' | head -n1 | xargs -I{} xdotool windowactivate "
          "--sync {} "
          "mousemove --window {} 20 18 click 1");
    EXPECT_TRUE(runUntil([] {
        return windowProperty("Ferrovel", "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE") != std::string::npos;
    })) << windowProperty("Ferrovel", "_NET_WM_STATE");
    EXPECT_NE(windowProperty("Ferrovel", "_GTK_THEME_VARIANT").find("\"dark\""), std::string::npos);

    ASSERT_TRUE(clickMenuItem(ferrovel, QStringLiteral("Settings…")));
    ASSERT_TRUE(waitForWindows("Ferrovel Settings", 1));
    EXPECT_NE(windowProperty("Ferrovel Settings", "_GTK_THEME_VARIANT").find("\"dark\""), std::string::npos);
    EXPECT_EQ(ferrovel.terminate(), 0);
}

TEST_F(ShellApp, QuittingBySignalOrMenuIsCleanAndLogged)
{
    {
        AppProcess ferrovel;
        ferrovel.start({QStringLiteral("--background")});
        ASSERT_TRUE(ferrovel.waitForTrayItem());
        EXPECT_EQ(ferrovel.terminate(), 0);
        EXPECT_NE(ferrovel.log().find("Ferrovel stopped (SIGTERM)"), std::string::npos) << ferrovel.log();
    }
    {
        AppProcess ferrovel;
        ferrovel.start({QStringLiteral("--background")});
        ASSERT_TRUE(ferrovel.waitForTrayItem());
        ASSERT_TRUE(clickMenuItem(ferrovel, QStringLiteral("Quit Ferrovel")));
        ASSERT_TRUE(ferrovel.process().waitForFinished(10000));
        EXPECT_EQ(ferrovel.process().exitCode(), 0);
        EXPECT_NE(ferrovel.log().find("Ferrovel stopped (quit)"), std::string::npos) << ferrovel.log();
    }
}

} // namespace
} // namespace ferrovel::testing
