/*
 * Tests for the menu card and the widgets it is built from. Each test builds a harness with a
 * setup model, preferences and a clock that moves only when advanced, plus a UIModel whose rows
 * and mute time drive the card. The Card fixture bundles these so that one test can build several
 * MenuCards over the same state, and SharedActions counts which menu actions fire. Tests change
 * state through UIModel setters, through setup file writes followed by a model refresh, or through
 * simulated clicks and keys. They then read back the card's rows, summary, warning, heights,
 * button texts, focus and, in places, pixel colours of grabbed images.
 */
#include "ManualClock.h"
#include "SetupHarness.h"
#include "SharedActions.h"
#include "card/CommandText.h"
#include "card/Item.h"
#include "card/MenuCard.h"
#include "card/MiniRow.h"
#include "card/SetupWarning.h"
#include "card/SwitchLine.h"
#include "core/Setup.h"
#include "model/UIModel.h"
#include "terminal/TerminalAccess.h"
#include "theme/EmberSwitch.h"
#include "theme/Theme.h"
#include "widgets/SmallButton.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <fstream>
#include <gtest/gtest.h>

using namespace ferrovel;
using ferrovel::testing::ManualClock;
using ferrovel::testing::SetupHarness;
using ferrovel::testing::SharedActions;

namespace {

// Gives every row the same time and a destination made from its id, so a test only picks the id,
// the status and the platform, which defaults to "1".
BoardRow row(std::string id, TrainStatus status, std::string platform = "1")
{
    BoardRow r;
    r.id = id;
    r.destination = "dest " + id;
    r.platform = std::move(platform);
    r.status = status;
    r.time = "12:00";
    return r;
}

// Members are initialised in declaration order, and that order is needed here: setup is built from
// clock, and shared is built from setup.preferences and ui.
struct Card
{
    // The options go to the harness unchanged, for example {.connected = false} or {.setupVersion
    // = 0}.
    explicit Card(SetupHarness::Options options = {})
        : setup(clock, options)
    {
    }

    // Each call builds a new card over the same model, preferences and clock, so a test can check
    // what a fresh card reads back, such as the float switch or the folded uninstall panel. The
    // expected install command strings are built from the resource path passed here.
    std::unique_ptr<MenuCard> make()
    {
        return std::make_unique<MenuCard>(
            ui, *setup.model, shared.card(), "/opt/ferrovel/share/ferrovel", clock);
    }

    // Declared first because setup's constructor takes it.
    ManualClock clock;
    SetupHarness setup;
    UIModel ui;
    // Declared after setup and ui because it binds to both of them.
    SharedActions shared {setup.preferences, ui};
    // These references alias SharedActions' counters, so a test can read them straight off the
    // fixture.
    int& opened = shared.opened;
    int& toggled = shared.toggled;
    int& settings = shared.settings;
    int& quits = shared.quits;
};

// QWidget::grab paints the widget into a pixmap, which is turned into an image so that single
// pixels can be read.
QImage shot(QWidget& w)
{
    return w.grab().toImage();
}

} // namespace

TEST(MenuCard, AnEmptyBoardIsAllQuietAndNineRowsShowSixWithWhatNeedsYouFirst)
{
    // A card with no rows is measured first, so the later height check has a baseline.
    Card t;
    auto card = t.make();
    EXPECT_EQ(card->width(), 340);
    EXPECT_EQ(card->summaryText(), QStringLiteral("0 RUNNING \u00b7 0 NEEDS YOU"));
    EXPECT_TRUE(card->showsQuiet());
    EXPECT_TRUE(card->rows().empty());
    const int quietHeight = card->height();

    std::vector<BoardRow> rows;
    // Only row 9 is departed, so the summary further down counts eight rows as running.
    for (int i = 1; i <= 9; ++i)
        rows.push_back(row(std::to_string(i), i == 9 ? TrainStatus::departed : TrainStatus::onTime));
    t.ui.setRows(rows);
    EXPECT_FALSE(card->showsQuiet());
    // Six of the nine rows are shown. No row waits and none is cancelled, so the six keep board
    // order: ids 1 to 6.
    ASSERT_EQ(card->rows().size(), 6u);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(card->rows()[i]->row().id, rows[i].id);
    EXPECT_EQ(card->summaryText(), QStringLiteral("8 RUNNING \u00b7 0 NEEDS YOU"));
    // Layout changes arrive as posted events, so the height is only current after they are
    // flushed.
    QApplication::sendPostedEvents();
    EXPECT_GT(card->height(), quietHeight + 5 * MiniRow::badgeSize);
}

TEST(MenuCard, WaitingAgentsAndUnseenCancellationsComeFirstAndTheRestKeepBoardOrder)
{
    // Seven finished commands, then an agent that waits, as the oldest-first board has them.
    std::vector<BoardRow> rows;
    for (int i = 1; i <= 7; ++i)
        rows.push_back(row("d" + std::to_string(i), TrainStatus::departed));
    rows.push_back(row("agent", TrainStatus::ferrovel, "8"));
    rows.push_back(row("late", TrainStatus::ferrovel, "9"));
    // The inserts come after the rows are built, so the final board is d1, d2, seen, d3, d4,
    // fresh, d5, d6, d7, agent, late.
    rows.insert(rows.begin() + 2, row("seen", TrainStatus::cancelled));
    rows.insert(rows.begin() + 5, row("fresh", TrainStatus::cancelled));

    Card t;
    MenuCard::Actions actions = t.shared.card();
    // Only "seen" is marked as seen. "fresh" stays an unseen cancellation.
    actions.seenCancelled = {"seen"};
    MenuCard card(t.ui, *t.setup.model, std::move(actions), "/opt/ferrovel", t.clock);
    t.ui.setRows(rows);
    std::vector<std::string> ids;
    for (const MiniRow* r : card.rows())
        ids.push_back(r->row().id);
    // Traced through the card: the two ferrovel rows come first, then the unseen cancellation
    // "fresh", then the rest in board order, cut at six: d1, d2 and seen.
    EXPECT_EQ(ids, (std::vector<std::string> {"agent", "late", "fresh", "d1", "d2", "seen"}));
    EXPECT_EQ(card.summaryText(), QStringLiteral("2 RUNNING \u00b7 2 NEEDS YOU"));
}

TEST(MenuCard, ShowsOneSetupWarningInOrderOfUrgency)
{
    // Each case sets harness options and expects the single warning the card picks. The first case
    // sets two conditions at once, so it checks which of them wins.
    const struct
    {
        SetupHarness::Options options;
        MenuCard::Warning warning;
        QString text;
        QString button;
    } cases[] = {
        // The move hint wins even over a folder that is not connected.
        {{.connected = false, .needsMove = true}, MenuCard::Warning::move, QString::fromUtf8(Setup::moveHint),
            {}},
        {{.connected = false}, MenuCard::Warning::connect, QStringLiteral("Connect the folder"),
            QStringLiteral("Connect")},
        // No record at all, as after the setup's --uninstall: the hooks are off, not out of date.
        {{.setupVersion = 0}, MenuCard::Warning::hooksOff,
            QStringLiteral("Ferrovel's hooks are off. Run the setup command again to turn them on."),
            QStringLiteral("Copy")},
        {{.setupVersion = 1}, MenuCard::Warning::outdated, QStringLiteral("Setup is out of date"),
            QStringLiteral("Copy")},
        {{}, MenuCard::Warning::none, {}, {}},
    };
    for (const auto& c : cases) {
        // A new Card for each case, so no harness state carries over from the case before.
        Card t(c.options);
        auto card = t.make();
        // The card is shown because isVisible() is false for any widget whose window is not shown,
        // and the banner checks below depend on it.
        card->show();
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(card->warning(), c.warning);
        EXPECT_EQ(card->warningBanner().isVisible(), c.warning != MenuCard::Warning::none);
        // With no warning, the banner is hidden and its text and button are not checked.
        if (c.warning == MenuCard::Warning::none)
            continue;
        EXPECT_EQ(card->warningBanner().text(), c.text);
        // The move warning expects an empty button text, so its button must also be hidden.
        EXPECT_EQ(card->warningBanner().button().isVisible(), !c.button.isEmpty());
        EXPECT_EQ(card->warningBanner().button().text(), c.button);
    }
}

TEST(MenuCard, AnAgentWhoseHooksCouldNotGoInIsNamedAndTheSetupCommandIsAtHand)
{
    Card t(SetupHarness::Options {});
    // The record is at setupVersion 2 and only one agent is marked failed, so that agent is the
    // one the warning has to name. The "absent" agent raises nothing.
    std::ofstream(t.setup.home / ".ferrovel" / "setup.json")
        << R"({"setupVersion":2,"claude":true,"zsh":true,"agents":{"claude":"installed","copilot":"absent",)"
           R"("qwen":"failed"},"at":1700000000000})";
    // The model is refreshed after the file is written, so the card built next sees the new
    // record.
    t.setup.model->refresh();
    auto card = t.make();
    card->show();
    EXPECT_EQ(card->warning(), MenuCard::Warning::agentOff);
    EXPECT_EQ(card->warningBanner().text(), QStringLiteral("Qwen hooks are off"));
    card->warningBanner().button().click();
    // The copied command is the resource path with setup/install.sh appended, wrapped in single
    // quotes.
    EXPECT_EQ(t.setup.clipboard, QStringLiteral("'/opt/ferrovel/share/ferrovel/setup/install.sh'"));
    // Set up again once the agent's settings are fixed: the warning goes.
    t.setup.writeSetup(2);
    // The card already on screen follows the refreshed model without being rebuilt.
    t.setup.model->refresh();
    EXPECT_EQ(card->warning(), MenuCard::Warning::none);
}

TEST(MenuCard, TheWarningButtonsConnectTheFolderAndCopyTheInstallCommand)
{
    Card notConnected({.connected = false});
    auto card = notConnected.make();
    card->show();
    card->warningBanner().button().click();
    // ASSERT stops the test before pending is called if the click opened no folder chooser.
    ASSERT_TRUE(notConnected.setup.chooser.pending);
    // Choosing the folder connects it; the card moves on to the next warning (no setup file yet is fine).
    notConnected.setup.chooser.pending(notConnected.setup.home / ".ferrovel");
    EXPECT_TRUE(notConnected.setup.model->connected());
    // Only the connect warning is ruled out here, because the next warning depends on what the
    // harness holds.
    EXPECT_NE(card->warning(), MenuCard::Warning::connect);

    Card hooksOff({.setupVersion = 0});
    // The card is a temporary. The click runs before it is destroyed at the end of the statement.
    hooksOff.make()->warningBanner().button().click();
    EXPECT_EQ(hooksOff.setup.clipboard, QStringLiteral("'/opt/ferrovel/share/ferrovel/setup/install.sh'"));

    Card outdated({.setupVersion = 1});
    auto second = outdated.make();
    second->warningBanner().button().click();
    EXPECT_EQ(outdated.setup.clipboard, QStringLiteral("'/opt/ferrovel/share/ferrovel/setup/install.sh'"));
    // A setup file that turns current while the card is open takes the warning away.
    outdated.setup.writeSetup(2);
    outdated.setup.model->refresh();
    EXPECT_EQ(second->warning(), MenuCard::Warning::none);
}

TEST(MenuCard, CopyTurnsBothButtonsToCopiedForExactlyTwoSeconds)
{
    Card t({.setupVersion = 0});
    auto card = t.make();
    card->show();
    // The panel is unfolded first so that its Copy button is the one clicked, as a user would
    // reach it.
    card->uninstallItem().click();
    card->uninstallCopy().click();
    EXPECT_EQ(
        t.setup.clipboard, QStringLiteral("'/opt/ferrovel/share/ferrovel/setup/install.sh' --uninstall"));
    EXPECT_EQ(card->uninstallCopy().text(), QStringLiteral("Copied"));
    // The banner's button also reads "Copied", although only the panel's button was clicked.
    EXPECT_EQ(card->warningBanner().button().text(), QStringLiteral("Copied"));
    // The clock moves only by hand. At 1999 ms both buttons still read "Copied", and at 2000 ms
    // both are back to "Copy", so the span is exactly two seconds.
    t.clock.advance(1999);
    EXPECT_EQ(card->uninstallCopy().text(), QStringLiteral("Copied"));
    EXPECT_EQ(card->warningBanner().button().text(), QStringLiteral("Copied"));
    t.clock.advance(1);
    EXPECT_EQ(card->uninstallCopy().text(), QStringLiteral("Copy"));
    EXPECT_EQ(card->warningBanner().button().text(), QStringLiteral("Copy"));
}

TEST(MenuCard, UninstallUnfoldsAndFoldsAndANewCardStartsFolded)
{
    Card t;
    auto card = t.make();
    card->show();
    QApplication::sendPostedEvents();
    // The folded height is taken after posted events are flushed, so later heights compare against
    // a settled layout.
    const int folded = card->height();
    EXPECT_FALSE(card->showsUninstall());
    EXPECT_FALSE(card->uninstallCommand().isVisible());

    card->uninstallItem().click();
    QApplication::sendPostedEvents();
    EXPECT_TRUE(card->showsUninstall());
    EXPECT_TRUE(card->uninstallCommand().isVisible());
    EXPECT_EQ(card->uninstallCommand().command(),
        QStringLiteral("'/opt/ferrovel/share/ferrovel/setup/install.sh' --uninstall"));
    EXPECT_GT(card->height(), folded);
    // The panel's words are the Linux ones.
    bool found = false;
    // Every QLabel under the card is searched, since the test reaches the panel's text through no
    // accessor.
    for (const QLabel* label : card->findChildren<QLabel*>())
        found = found || label->text() == QStringLiteral("Paste this in a terminal. Then remove Ferrovel.");
    EXPECT_TRUE(found);

    card->uninstallItem().click();
    QApplication::sendPostedEvents();
    EXPECT_FALSE(card->showsUninstall());
    // Folding again must restore the exact height, not only a smaller one.
    EXPECT_EQ(card->height(), folded);

    // This card is left unfolded, so a folded new card shows that the fold state is kept per card.
    card->uninstallItem().click();
    auto reopened = t.make();
    EXPECT_FALSE(reopened->showsUninstall());
}

TEST(CommandText, WrapsBetweenWordsOrInsideAPathButNeverInsideAnOption)
{
    const QString command = QStringLiteral("'/opt/ferrovel/share/ferrovel/setup/install.sh' --uninstall");
    // The widths run from narrow to wide, so the command wraps at different points.
    for (const int width : {180, 240, 300, 324, 340, 420}) {
        CommandText text(command);
        text.resize(width, 200);
        text.show();
        // Events are processed so that the text is laid out at the new size before the lines are
        // read.
        QApplication::processEvents();
        QStringList lines;
        const QTextBlock block = text.document()->firstBlock();
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            // Each visual line is cut out of the block by its start and length in the layout.
            lines << block.text().mid(line.textStart(), line.textLength());
        }
        const QString joined = lines.join(QLatin1Char('|'));
        // The lines are joined with '|', so "--uninstall" appears whole only if no line break fell
        // inside it. shown() is used because the displayed form of the text can differ from the
        // typed one.
        EXPECT_TRUE(joined.contains(CommandText::shown(QStringLiteral("--uninstall"))))
            << width << ": " << joined.toStdString();
        // Whatever the wrapping, command() still returns the text exactly as given.
        EXPECT_EQ(text.command(), command);
    }
    // What a selection copies is the command as typed.
    CommandText text(command);
    text.selectAll();
    QApplication::clipboard()->clear();
    text.copy();
    // A selection copies the typed command, not its displayed form.
    EXPECT_EQ(QApplication::clipboard()->text(), command);
}

TEST(MenuCard, TheMenuLinesRunTheirActionsAndTheVoiceLineFollowsTheMute)
{
    Card t;
    auto card = t.make();
    EXPECT_EQ(card->voiceItem().text(), QStringLiteral("Mute voice for 1 hour"));
    // A set mute time turns the line into "Unmute voice". Clearing it with nullopt turns it back.
    t.ui.setMutedUntil(1'700'003'600.0);
    EXPECT_EQ(card->voiceItem().text(), QStringLiteral("Unmute voice"));
    t.ui.setMutedUntil(std::nullopt);
    EXPECT_EQ(card->voiceItem().text(), QStringLiteral("Mute voice for 1 hour"));

    card->openItem().click();
    card->voiceItem().click();
    card->settingsItem().click();
    card->quitItem().click();
    // std::tie lets one expectation check that each of the four lines fired its own action exactly
    // once.
    EXPECT_EQ(std::tie(t.opened, t.toggled, t.settings, t.quits), std::make_tuple(1, 1, 1, 1));
    EXPECT_EQ(card->settingsItem().text(), QStringLiteral("Settings\u2026"));
    // Uninstall and Quit are drawn dim, Open is not.
    EXPECT_TRUE(card->uninstallItem().isDim());
    EXPECT_TRUE(card->quitItem().isDim());
    EXPECT_FALSE(card->openItem().isDim());
}

TEST(MenuCard, TheSwitchesWriteFloatOnTopAndAskForStartAtLogin)
{
    Card t;
    auto card = t.make();
    // A fresh setup has no float key at all, and the switch reads that as off.
    EXPECT_FALSE(t.setup.preferences.contains(MenuCard::floatOnTopKey));
    EXPECT_FALSE(card->floatLine().toggle().isChecked());
    card->floatLine().toggle().click();
    EXPECT_TRUE(t.setup.preferences.readBool(MenuCard::floatOnTopKey));
    // A new card reads the written preference and starts with the switch on.
    EXPECT_TRUE(t.make()->floatLine().toggle().isChecked());

    card->loginLine().toggle().click();
    // The login switch goes through the harness's login object, not the preferences.
    EXPECT_TRUE(t.setup.login.enabled);
    EXPECT_TRUE(card->loginLine().toggle().isChecked());
    // A refused change leaves the switch where the desktop says it is.
    t.setup.login.failure = "no autostart folder";
    card->loginLine().toggle().click();
    EXPECT_TRUE(card->loginLine().toggle().isChecked());
    EXPECT_TRUE(t.setup.login.enabled);
}

TEST(MiniRow, AgentAndCancelledRowsGetTheirColoursAndATitleIsQuoted)
{
    BoardRow agent = row("a", TrainStatus::ferrovel, "3");
    BoardRow cancelled = row("c", TrainStatus::cancelled, "");
    BoardRow plain = row("p", TrainStatus::onTime);
    plain.title = "Fix the build";
    // The twin copies the title, then adds a disambiguator. Its detail shows the disambiguator
    // instead of the quoted title.
    BoardRow twin = plain;
    twin.disambiguator = "~/src/app";

    MiniRow a(agent), c(cancelled), p(plain), w(twin);
    EXPECT_EQ(a.badgeFill(), Theme::ember());
    EXPECT_EQ(a.badgeInk(), Theme::emberDk());
    EXPECT_EQ(a.statusInk(), Theme::emberHi());
    EXPECT_EQ(c.badgeFill(), Theme::redTile());
    EXPECT_EQ(c.badgeInk(), QColor(255, 138, 124));
    EXPECT_EQ(c.statusInk(), Theme::redFg());
    EXPECT_EQ(p.badgeFill(), Theme::tile());
    EXPECT_EQ(c.badgeText(), QStringLiteral("\u2013"));
    EXPECT_EQ(a.badgeText(), QStringLiteral("3"));
    EXPECT_EQ(p.detail(), QStringLiteral("\"Fix the build\""));
    EXPECT_EQ(w.detail(), QStringLiteral("~/src/app"));
    // A row with no title, disambiguator or command has an empty detail.
    EXPECT_EQ(a.detail(), QString());
    // Without a title, a command row says its command on one line; a title still wins.
    BoardRow command = row("s", TrainStatus::onTime);
    // The line break and the run of spaces fold into single spaces: "make -j8\n  test" becomes
    // "make -j8 test".
    command.command = "make -j8\n  test";
    EXPECT_EQ(MiniRow(command).detail(), QStringLiteral("make -j8 test"));
    command.title = "Build";
    EXPECT_EQ(MiniRow(command).detail(), QStringLiteral("\"Build\""));

    // What is drawn: the warm background around an ember badge, a red badge on a clear row.
    for (MiniRow* r : {&a, &c}) {
        r->resize(324, r->sizeHint().height());
        // With a translucent background, pixels the row does not paint keep alpha 0, which the
        // last check relies on.
        r->setAttribute(Qt::WA_TranslucentBackground);
    }
    const QImage agentImage = shot(a);
    const QImage cancelledImage = shot(c);
    const int midY = agentImage.height() / 2;
    // x = 5 samples the row's background to the left of the badge. padX + 3 at midY - 10 samples
    // inside the badge.
    EXPECT_EQ(agentImage.pixelColor(5, midY).rgb(), Theme::emberBg().rgb());
    EXPECT_EQ(agentImage.pixelColor(MiniRow::padX + 3, midY - 10).rgb(), Theme::ember().rgb());
    EXPECT_EQ(cancelledImage.pixelColor(MiniRow::padX + 3, midY - 10).rgb(), Theme::redTile().rgb());
    EXPECT_EQ(cancelledImage.pixelColor(5, midY).alpha(), 0);
}

TEST(MenuCard, EveryLineIsReachableByKeyboardAndLightsUpWithFocus)
{
    // setupVersion 0 gives the card a warning banner with a button, which is the first line the
    // keys reach.
    Card t({.setupVersion = 0});
    auto card = t.make();
    card->show();
    card->activateWindow();
    // Key events only reach focus in an active window, so the test stops if the window never
    // becomes active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(card.get()));

    // Down from nowhere reaches the first line, the warning's button; Up goes back round to the last.
    QTest::keyClick(card.get(), Qt::Key_Down);
    EXPECT_TRUE(card->warningBanner().button().hasFocus());
    QTest::keyClick(&card->warningBanner().button(), Qt::Key_Down);
    EXPECT_TRUE(card->openItem().hasFocus());
    EXPECT_TRUE(card->openItem().isLit());
    QTest::keyClick(&card->openItem(), Qt::Key_Down);
    EXPECT_FALSE(card->openItem().isLit());
    // Down from Open moved focus to the voice line, so Return toggles the mute.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(t.toggled, 1);

    // The switches answer Space and Enter, and their line lights up.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_TRUE(card->floatLine().toggle().hasFocus());
    EXPECT_TRUE(card->floatLine().isLit());
    // Space turns the float switch on and Enter turns it off again, each written straight to the
    // preferences.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(t.setup.preferences.readBool(MenuCard::floatOnTopKey));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    EXPECT_FALSE(t.setup.preferences.readBool(MenuCard::floatOnTopKey));

    // Tab moves on as well; Enter on "Uninstall…" unfolds the panel, whose command and button join the lines.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(card->loginLine().toggle().hasFocus());
    // Two Downs from the login switch reach "Uninstall…".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_TRUE(card->uninstallItem().hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(card->showsUninstall());
    // Once unfolded, the panel's command and its Copy button join the cycle between Uninstall and
    // Quit.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_TRUE(card->uninstallCommand().hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_TRUE(card->uninstallCopy().hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(card->uninstallCopy().text(), QStringLiteral("Copied"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_TRUE(card->quitItem().hasFocus());
    // Down from Quit, the last line, wraps to the banner button, and Up wraps back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_TRUE(card->warningBanner().button().hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_TRUE(card->quitItem().hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(t.quits, 1);
}

TEST(MenuCard, AClickOnACompactRowGoesToItsTerminalWhenItCan)
{
    Card t;
    BoardRow withTerm = row("a", TrainStatus::onTime);
    // Only row a carries terminal info. Row b has none.
    withTerm.term
        = TerminalInfo {.pid = 4242, .window = {}, .tmux = {}, .pane = {}, .program = {}, .pidStartedAt = {}};
    t.ui.setRows({withTerm, row("b", TrainStatus::onTime)});
    // The raise function always reports done, so any click that reaches it succeeds.
    TerminalAccess access(std::nullopt, [](const BoardRow&) { return RaiseOutcome::done(); });
    std::vector<BoardRow> went;
    // The callback records each row the card hands over, so the test can see which clicks got
    // through.
    MenuCard card(t.ui, *t.setup.model, t.shared.card([&](const BoardRow& r) { went.push_back(r); }, &access),
        "/opt/ferrovel/share/ferrovel", t.clock);
    card.show();
    ASSERT_EQ(card.rows().size(), 2u);
    MiniRow& a = *card.rows()[0];
    MiniRow& b = *card.rows()[1];

    QTest::mouseClick(&a, Qt::LeftButton, {}, a.rect().center());
    ASSERT_EQ(went.size(), 1u);
    EXPECT_EQ(went[0], withTerm);
    EXPECT_EQ(a.cursor().shape(), Qt::PointingHandCursor);

    QTest::mouseClick(&b, Qt::LeftButton, {}, b.rect().center());
    EXPECT_EQ(went.size(), 1u) << "a row without a terminal does nothing";
    EXPECT_EQ(b.cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(b.toolTip().contains(QStringLiteral("dest b")));
    EXPECT_TRUE(b.toolTip().contains(QString::fromUtf8(TerminalAccess::noTerminal)));

    // The card of a shell that hands no way to a terminal keeps its rows plain.
    auto plain = t.make();
    // A card from make() is given no TerminalAccess, so its rows stay plain even when clicked.
    QTest::mouseClick(plain->rows()[0], Qt::LeftButton, {}, plain->rows()[0]->rect().center());
    EXPECT_FALSE(plain->rows()[0]->isRaisable());
    EXPECT_EQ(plain->rows()[0]->cursor().shape(), Qt::ArrowCursor);
}

TEST(MenuCard, ALargerDesktopFontWidensTheCardAndGrowsItsRows)
{
    // The application font is process-wide, so it is saved here and restored at the end. The
    // EXPECTs do not stop the test, so the restore still runs.
    const QFont usual = QApplication::font();
    Card t;
    t.ui.setRows({row("a", TrainStatus::ferrovel, "1")});
    // The row height is measured at the usual font, before the font is changed.
    const int usualRowHeight = t.make()->rows()[0]->sizeHint().height();

    QFont large = usual;
    large.setPointSizeF(15);
    QApplication::setFont(large);
    auto card = t.make();
    // 510 is 340 × 1.5, the same ratio the row height is checked against below.
    EXPECT_EQ(card->width(), 510);
    // Integer arithmetic: three halves of the usual height, rounded down.
    EXPECT_EQ(card->rows()[0]->sizeHint().height(), usualRowHeight * 3 / 2);
    QApplication::setFont(usual);
}
