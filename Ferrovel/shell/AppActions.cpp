#include "shell/AppActions.h"

#include "model/Settings.h"
#include "model/UIModel.h"

#include <QAction>

namespace ferrovel {

namespace {

QAction* makeAction(const QString& text, const char* name, QObject* parent)
{
    auto* action = new QAction(text, parent);
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

AppActions::AppActions(Settings& settings, UIModel& ui, QObject* parent)
    : QObject(parent)
    , ui_(ui)
    , openBoard_(makeAction(tr("Open board"), "openBoardAction", this))
    , mute_(makeAction(QString(), "muteAction", this))
    , floatOnTop_(makeAction(tr("Float on top"), "floatOnTopAction", this))
    , settings_(makeAction(tr("Settings\u2026"), "settingsAction", this))
    , about_(makeAction(tr("About Ferrovel"), "aboutAction", this))
    , quit_(makeAction(tr("Quit Ferrovel"), "quitAction", this))
{
    // Icon-only buttons show these; Qt would keep the ellipsis of the menus' text.
    settings_->setIconText(tr("Settings"));
    settings_->setToolTip(tr("Settings"));
    settings_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    quit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The shortcuts work in the board window; the tray's menu is no place to show them.
    settings_->setShortcutVisibleInContextMenu(false);
    quit_->setShortcutVisibleInContextMenu(false);

    floatOnTop_->setCheckable(true);
    floatOnTop_->setChecked(settings.floatOnTop());
    connect(floatOnTop_, &QAction::toggled, &settings, &Settings::setFloatOnTop);
    connect(&settings, &Settings::floatOnTopChanged, floatOnTop_, &QAction::setChecked);

    followMute();
    connect(&ui_, &UIModel::mutedUntilChanged, this, &AppActions::followMute);
}

void AppActions::followMute()
{
    const QString text = ui_.mutedUntil() ? tr("Unmute voice") : tr("Mute voice for 1 hour");
    if (mute_->text() != text)
        mute_->setText(text);
}

} // namespace ferrovel
