#pragma once

#include <QObject>

class QAction;

namespace ferrovel {

class Settings;
class UIModel;

// The application's commands, one QAction each, shared by every surface that offers them: the tray's
// menu, the board window's tool bar and menu, and the card. A surface shows an action's text, enabled
// and checked state and follows their changes, so muting from the tray relabels the card's line and
// pinning the board from the card checks the board's pin. Whoever owns the commands (the shell) connects
// to triggered; the surfaces only trigger. Main thread.
class AppActions final : public QObject
{
    Q_OBJECT

public:
    // The mute line's text follows ui's mute; "Float on top" mirrors the setting both ways.
    AppActions(Settings& settings, UIModel& ui, QObject* parent = nullptr);

    QAction* openBoard() const { return openBoard_; }
    // Mutes the voice for an hour, or ends the mute; its text says which.
    QAction* mute() const { return mute_; }
    QAction* floatOnTop() const { return floatOnTop_; }
    QAction* settings() const { return settings_; }
    QAction* about() const { return about_; }
    QAction* quit() const { return quit_; }

private:
    void followMute();

    UIModel& ui_;
    QAction* openBoard_;
    QAction* mute_;
    QAction* floatOnTop_;
    QAction* settings_;
    QAction* about_;
    QAction* quit_;
};

} // namespace ferrovel
