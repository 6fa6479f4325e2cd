#pragma once

#include "core/ScriptPlayer.h"
#include "core/Time.h"
#include "shell/AppParts.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>

class QWidget;
class QMessageBox;

namespace ferrovel {

struct BoardRow;
class AccessibleNotice;
class AppActions;
class BoardWindow;
class CardPopup;
class TrayHostWait;
class TrayIcon;
class WaitingNotice;

// Where the desktop meets the station: the tray item and its card, the board, welcome and settings
// windows, and the way out. It shows what the models hold and holds no display logic itself. Main thread.
class AppShell final : public QObject
{
    Q_OBJECT

public:
    // How long after a click elsewhere closed the card a tray click counts as that same click.
    static constexpr Ms sameClickMs = 400;
    static constexpr Ms muteMs = 3'600'000;

    explicit AppShell(AppParts parts, QObject* parent = nullptr);
    ~AppShell() override;

    // The launch steps, once the application object exists: models, notifications, welcome, board, tray.
    void launch();

    // The commands every surface shares.
    AppActions& actions() const { return *actions_; }
    BoardWindow* board() const { return board_.get(); }
    TrayIcon* tray() const { return tray_.get(); }
    // The card while it is open.
    CardPopup* card() const;
    // The notice that tells a screen reader of an agent that starts to wait; there once launched.
    AccessibleNotice* notice() const { return notice_; }

    void openBoard();
    void showWelcome();
    void showSettings();
    void showAbout();
    void toggleCard();
    void toggleMute();
    // Ends the process cleanly; why goes into the log line.
    void quit(const QString& why);

signals:
    // The tray item is up (true) or there is none and the board stays open instead (false).
    void trayReady(bool shown);

private:
    void showCard();
    void createTray(bool hostFound);
    void listenToModel();
    void wireTerminals();
    void refreshIcon();
    void onBoardActive(bool active);
    void shutdown();
    QWidget* makeFixedWindow(const QString& title, QWidget* content);
    void log(const QString& line);
    void playTestVoice(ScriptPlayer::Done heard);
    void goToTerminal(const BoardRow& row);
    std::optional<BoardRow> rowOf(const std::string& trainId);

    AppParts parts_;
    // Before the windows, which show them.
    std::unique_ptr<AppActions> actions_;
    std::unique_ptr<BoardWindow> board_;
    std::unique_ptr<QWidget> welcome_;
    std::unique_ptr<QWidget> settings_;
    std::unique_ptr<QMessageBox> about_;
    std::unique_ptr<TrayIcon> tray_;
    TrayHostWait* hostWait_ = nullptr;
    // What a screen reader hears of an agent that starts to wait, from any window or none.
    AccessibleNotice* notice_ = nullptr;
    WaitingNotice* waitingNotice_ = nullptr;
    QPointer<CardPopup> card_;
    std::optional<Ms> outsideCloseAt_;
    QString quitReason_;
    bool shutDown_ = false;
};

} // namespace ferrovel
