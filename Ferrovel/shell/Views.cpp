#include "shell/Views.h"

#include "card/MenuCard.h"
#include "model/AppModel.h"
#include "platform/SettingsPreferences.h"
#include "platform/StationPaths.h"
#include "settings/SettingsView.h"
#include "setup/SetupModel.h"
#include "setup/WelcomeView.h"
#include "shell/FloatOnTop.h"
#include "theme/Theme.h"
#include "widgets/UiClock.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace ferrovel {

namespace {

// The store the views read and write; QSettings shares one cache per file within the process, so this
// and the models' own instances always agree.
Preferences& preferences()
{
    static SettingsPreferences store;
    return store;
}

// A plain stand-in of a view's size, named after the view, used until the real view is part of the build.
QWidget* standIn(const QString& name, QSize size, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(name);
    widget->setFixedSize(size);
    auto* layout = new QVBoxLayout(widget);
    auto* label = new QLabel(name, widget);
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::soft());
    label->setPalette(palette);
    layout->addWidget(label);
    return widget;
}

} // namespace

QWidget* makeBoardView(QWidget* parent)
{
    QWidget* board = standIn(QStringLiteral("BoardView"), {1000, 560}, parent);
    board->setMinimumSize(1000, 560);
    board->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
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
    };
    return new MenuCard(AppModel::shared().ui(), SetupModel::shared(), preferences(), std::move(cardActions),
        StationPaths::resourcesDir().value_or(std::filesystem::path()), uiClock(), parent);
}

QWidget* makeWelcomeView(std::function<void()> testVoice, std::function<void()> done, QWidget* parent)
{
    return new WelcomeView(SetupModel::shared(), std::move(testVoice), std::move(done), parent);
}

QWidget* makeSettingsView(std::function<void()> testVoice, QWidget* parent)
{
    SettingsView::Services services;
    services.testVoice = std::move(testVoice);
    return new SettingsView(SetupModel::shared(), preferences(), std::move(services),
        SettingsView::Build::current(), QLocale(), uiClock(), parent);
}

} // namespace ferrovel
