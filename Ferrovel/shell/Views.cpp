/*
 * Builds the shell's four views from the shared AppParts, so each view's constructor wiring lives
 * in one place. Each function takes the pieces a view needs out of parts, wraps the few services
 * the view calls back into as small lambdas, and passes parent on to the new view.
 */
#include "shell/Views.h"

#include "board/BoardView.h"
#include "card/MenuCard.h"
#include "model/AppModel.h"
#include "model/Settings.h"
#include "notify/Notifier.h"
#include "settings/SettingsView.h"
#include "setup/SetupModel.h"
#include "setup/WelcomeView.h"
#include "shell/AppActions.h"
#include "shell/AppParts.h"
#include "terminal/TerminalAccess.h"

#include <QWidget>

namespace ferrovel {

BoardView* makeBoardView(const AppParts& parts, QWidget* parent)
{
    SetupModel& setup = parts.setup;
    // The connect-folder callback captures setup by reference, so parts.setup must outlive the
    // board.
    auto* board = new BoardView(
        BoardView::Timing {.clock = parts.frames, .scheduler = parts.tiles}, parts.model.ui(),
        parts.model.voice(), &setup, [&setup] { setup.connectFolder(); }, parent);
    board->setTerminalAccess(&parts.terminals);
    return board;
}

MenuCard* makeMenuCard(
    const AppParts& parts, const AppActions& actions, GoToTerminal goToTerminal, QWidget* parent)
{
    // The card's menu entries reuse the shared actions from AppActions. goToTerminal is moved in,
    // and the terminal access is handed over by pointer.
    MenuCard::Actions cardActions {
        .open = actions.openBoard(),
        .mute = actions.mute(),
        .floatOnTop = actions.floatOnTop(),
        .settings = actions.settings(),
        .quit = actions.quit(),
        .goToTerminal = std::move(goToTerminal),
        .terminals = &parts.terminals,
        .seenCancelled = parts.model.seenCancelled(),
    };
    return new MenuCard(
        parts.model.ui(), parts.setup, std::move(cardActions), parts.resources, parts.frames, parent);
}

QWidget* makeWelcomeView(
    const AppParts& parts, TestVoice testVoice, std::function<void()> done, QWidget* parent)
{
    return new WelcomeView(parts.setup, std::move(testVoice), std::move(done), parts.frames, parent);
}

QWidget* makeSettingsView(const AppParts& parts, TestVoice testVoice, QWidget* parent)
{
    SettingsView::Services services;
    services.testVoice = std::move(testVoice);
    Notifier& notifier = parts.notifier;
    // Captures the notifier by reference, so parts.notifier must outlive the settings view.
    services.requestNotifications = [&notifier] { notifier.requestPermission(); };
    return new SettingsView(parts.setup, parts.settings, std::move(services), SettingsView::Build::current(),
        QLocale(), parts.frames, parent);
}

} // namespace ferrovel
