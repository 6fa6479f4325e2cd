#include "shell/Views.h"

#include "board/BoardView.h"
#include "card/MenuCard.h"
#include "model/AppModel.h"
#include "platform/StationPaths.h"
#include "settings/SettingsView.h"
#include "setup/SetupModel.h"
#include "setup/WelcomeView.h"
#include "shell/FloatOnTop.h"
#include "shell/RealStation.h"
#include "terminal/TerminalAccess.h"
#include "widgets/UiClock.h"

#include <QWidget>

namespace ferrovel {

namespace {

Preferences& preferences()
{
    return RealStation::preferences();
}

} // namespace

QWidget* makeBoardView(QWidget* parent)
{
    AppModel& model = AppModel::shared();
    SetupModel& setup = SetupModel::shared();
    auto* board = new BoardView(
        model.ui(), model.voice(), &setup, [&setup] { setup.connectFolder(); }, parent);
    board->setTerminalAccess(&TerminalAccess::shared());
    return board;
}

QWidget* makeMenuCard(const CardActions& actions, FloatOnTop& floatOnTop, QWidget* parent)
{
    MenuCard::Actions cardActions {
        .open = actions.openBoard,
        .toggleMute = actions.toggleMute,
        .openSettings = actions.openSettings,
        .quit = actions.quit,
        .setFloatOnTop = [&floatOnTop](bool on) { floatOnTop.set(on); },
        .goToTerminal = actions.goToTerminal,
        .terminals = &TerminalAccess::shared(),
        .seenCancelled = AppModel::shared().seenCancelled(),
    };
    return new MenuCard(AppModel::shared().ui(), SetupModel::shared(), preferences(), std::move(cardActions),
        StationPaths::resourcesDir().value_or(std::filesystem::path()), uiClock(), parent);
}

QWidget* makeWelcomeView(TestVoice testVoice, std::function<void()> done, QWidget* parent)
{
    return new WelcomeView(SetupModel::shared(), std::move(testVoice), std::move(done), parent);
}

QWidget* makeSettingsView(TestVoice testVoice, QWidget* parent)
{
    SettingsView::Services services;
    services.testVoice = std::move(testVoice);
    return new SettingsView(SetupModel::shared(), preferences(), std::move(services),
        SettingsView::Build::current(), QLocale(), uiClock(), parent);
}

} // namespace ferrovel
