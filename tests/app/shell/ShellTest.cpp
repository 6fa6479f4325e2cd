// The shell built in the test's own process from stand-in parts, as main builds it from the real ones.

#include "AppModelFixture.h"
#include "SetupHarness.h"
#include "board/BoardView.h"
#include "card/Item.h"
#include "card/MenuCard.h"
#include "card/SwitchLine.h"
#include "core/Announcer.h"
#include "model/AppModel.h"
#include "model/Settings.h"
#include "notify/Notifier.h"
#include "platform/StationLogSink.h"
#include "shell/AppActions.h"
#include "shell/AppParts.h"
#include "shell/AppShell.h"
#include "shell/BoardWindow.h"
#include "shell/CardPopup.h"
#include "shell/TrayIcon.h"
#include "terminal/TerminalAccess.h"
#include "theme/EmberSwitch.h"
#include "tiles/TileScheduler.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include <optional>

using namespace ferrovel;
using namespace ferrovel::testing;

namespace {

// What main makes, made of the tests' stand-ins: a manual clock for the models and the frames, an
// in-memory store, a real log file, a recording player, a setup model in a private home.
struct TestStation
{
    explicit TestStation(SetupHarness::Options setupOptions)
        : setup(app.clock, setupOptions)
    {
    }

    AppParts parts(LaunchOptions options)
    {
        return AppParts {
            .options = options,
            .clock = app.clock,
            .frames = frames,
            .tiles = tiles,
            .preferences = app.prefs,
            .settings = settings,
            .log = app.log,
            .model = *app.model,
            .setup = *setup.model,
            .notifier = notifier,
            .terminals = terminals,
            .resources = "/usr/share/ferrovel",
        };
    }

    AppModelFixture app;
    SetupHarness setup;
    ManualClock frames;
    TileScheduler tiles {frames};
    StationLogSink logSink {app.log};
    Notifier notifier {logSink, QDBusConnection(QStringLiteral("none"))};
    Settings settings {app.prefs};
    TerminalAccess terminals {std::nullopt, [](const BoardRow&) { return RaiseOutcome::done(); }};
};

QWidget* topLevel(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String(name))
            return w;
    }
    return nullptr;
}

bool shown(const char* name)
{
    const QWidget* w = topLevel(name);
    return w && w->isVisible();
}

} // namespace

TEST(ShellInProcess, ALaunchShowsTheBoardAndTheWelcomeAsTheLaunchAndTheSetupAsk)
{
    const struct
    {
        bool atLogin;
        int setupVersion;
        bool board;
        bool welcome;
    } cases[] = {
        {false, 2, true, false},
        {false, 0, true, true},
        // A launch at login keeps both hidden, whatever the setup says, as long as there is a tray to
        // reach them from.
        {true, 0, false, false},
        {true, 2, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "at login " << c.atLogin << ", setup " << c.setupVersion);
        TestStation station({.setupVersion = c.setupVersion});
        AppShell shell(station.parts({.background = c.atLogin}));
        std::optional<bool> tray;
        QObject::connect(&shell, &AppShell::trayReady, [&tray](bool shown) { tray = shown; });
        shell.launch();
        ASSERT_NE(shell.board(), nullptr);
        if (!tray) {
            EXPECT_EQ(shell.board()->isVisible(), c.board) << "while the tray is awaited";
        }
        // The wait for a tray host counts on the models' clock.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            station.app.clock.advance(500);
            return tray.has_value();
        })) << "the wait for a tray ends";
        // Without any tray the board opens, at login too: it is the only way in.
        EXPECT_EQ(shell.board()->isVisible(), c.board || !*tray);
        // The board follows the model only while its window shows.
        EXPECT_EQ(shell.board()->board()->isLive(), shell.board()->isVisible());
        EXPECT_EQ(shown("WelcomeWindow"), c.welcome);
        if (QWidget* welcome = topLevel("WelcomeWindow"))
            welcome->close();
        shell.board()->hide();
        EXPECT_FALSE(shell.board()->board()->isLive());
        shell.board()->bringToFront();
        EXPECT_TRUE(shell.board()->board()->isLive());
    }
}

TEST(ShellInProcess, EverySurfaceFollowsMuteAndFloatOnTopTogether)
{
    TestStation station({});
    AppShell shell(station.parts({}));
    shell.launch();
    // The tray's menu as the shell makes it, whether or not this desktop has a tray to show it in.
    TrayIcon tray(shell.actions());
    shell.toggleCard();
    ASSERT_NE(shell.card(), nullptr);
    QPointer<MenuCard> card = shell.card()->findChild<MenuCard*>();
    ASSERT_NE(card, nullptr);
    BoardWindow& board = *shell.board();
    auto* pin = board.findChild<QToolButton*>(QStringLiteral("floatOnTop"));
    ASSERT_NE(pin, nullptr);

    const auto trayMute = [&tray]() -> QAction* {
        for (QAction* a : tray.menu().actions()) {
            if (a->text().contains(QStringLiteral("ute voice")))
                return a;
        }
        return nullptr;
    };
    ASSERT_NE(trayMute(), nullptr);
    EXPECT_EQ(trayMute()->text(), QStringLiteral("Mute voice for 1 hour"));
    EXPECT_EQ(card->voiceItem().text(), QStringLiteral("Mute voice for 1 hour"));

    // Muted from the tray: the card says so at once.
    trayMute()->trigger();
    EXPECT_EQ(trayMute()->text(), QStringLiteral("Unmute voice"));
    EXPECT_EQ(card->voiceItem().text(), QStringLiteral("Unmute voice"));
    ASSERT_NE(station.app.model->announcer(), nullptr);
    EXPECT_TRUE(station.app.model->announcer()->isUserMuted());

    // Pinned from the card: the board's pin and its window follow, and the choice is stored.
    card->floatLine().toggle().click();
    EXPECT_TRUE(pin->isChecked());
    EXPECT_TRUE(board.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(station.app.prefs.readBool(MenuCard::floatOnTopKey));

    // Unpinned from the board: the card's switch follows.
    pin->click();
    ASSERT_FALSE(card.isNull()) << "the card stays open while the board changes";
    EXPECT_FALSE(card->floatLine().toggle().isChecked());
    EXPECT_FALSE(board.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(station.app.prefs.readBool(MenuCard::floatOnTopKey));

    // Unmuted from the card: it closes, and the tray's line follows.
    QPointer<CardPopup> popup = shell.card();
    card->voiceItem().click();
    EXPECT_EQ(trayMute()->text(), QStringLiteral("Mute voice for 1 hour"));
    EXPECT_FALSE(station.app.model->announcer()->isUserMuted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup.isNull(); }));

    // A disabled command is disabled everywhere.
    shell.actions().settings()->setEnabled(false);
    shell.toggleCard();
    ASSERT_NE(shell.card(), nullptr);
    EXPECT_FALSE(shell.card()->findChild<MenuCard*>()->settingsItem().isEnabled());
    auto* gear = board.findChild<QToolButton*>(QStringLiteral("settingsButton"));
    ASSERT_NE(gear, nullptr);
    EXPECT_FALSE(gear->isEnabled());
}
