#include "shell/AppActions.h"

#include "model/Settings.h"
#include "model/UIModel.h"

#include <QAction>

namespace ferrovel {

namespace {

// The status tip says what the command does, in words a screen reader reads after the command's name: every
// surface that shows the action gives it as the control's description.
QAction* makeAction(const QString& text, const QString& does, const char* name, QObject* parent)
{
    auto* action = new QAction(text, parent);
    action->setObjectName(QLatin1String(name));
    action->setStatusTip(does);
    return action;
}

} // namespace

AppActions::AppActions(Settings& settings, UIModel& ui, QObject* parent)
    : QObject(parent)
    , ui_(ui)
    , openBoard_(makeAction(tr("Open board"), tr("Shows the departure board"), "openBoardAction", this))
    , mute_(makeAction(QString(), QString(), "muteAction", this))
    , floatOnTop_(
          makeAction(tr("Float on top"), tr("Keeps the board above other windows"), "floatOnTopAction", this))
    , settings_(makeAction(tr("Settings\u2026"), tr("Opens the settings window"), "settingsAction", this))
    , about_(makeAction(
          tr("About Ferrovel"), tr("Shows the version of Ferrovel and its credits"), "aboutAction", this))
    , quit_(makeAction(tr("Quit Ferrovel"),
          tr("Closes Ferrovel: the board and the voice stop until you start it again"), "quitAction", this))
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
    const bool muted = ui_.mutedUntil().has_value();
    const QString text = muted ? tr("Unmute voice") : tr("Mute voice for 1 hour");
    const QString does = muted ? tr("Lets the station voice speak again")
                               : tr("Keeps the station voice silent for one hour");
    if (mute_->text() != text) {
        mute_->setText(text);
        mute_->setStatusTip(does);
    }
}

} // namespace ferrovel
