#pragma once

#include "core/Clock.h"
#include "core/SetupState.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ferrovel {

class FolderWatcher;
class Preferences;
class StationLog;

// Starting at login, as the desktop sees it (XDG autostart on Linux).
class LoginItem
{
public:
    virtual ~LoginItem() = default;
    // Whether the desktop will start the application at the next login.
    virtual bool isEnabled() const = 0;
    // Registers (on) or unregisters (off); the system's description of the failure, if any.
    virtual std::optional<std::string> set(bool on) = 0;
    // Whether any entry is there, even one the user switched off by hand. The first-launch default leaves
    // such an entry alone: only the user's own switch replaces it.
    virtual bool isPresent() const { return isEnabled(); }
};

// Asks the user for the shared folder. The answer arrives later (or never, on cancel), on the main thread.
class FolderChooser
{
public:
    virtual ~FolderChooser() = default;
    virtual void choose(
        const std::filesystem::path& startIn, std::function<void(std::filesystem::path)> chosen)
        = 0;
};

// The observable state of the setup: the shared folder, the setup file's verdict, start at login and the
// short-lived "copied" flag, with the three user actions of setup. The welcome window, the settings window
// and the menu card all show and drive this one object. Every setter compares first and signals only a
// real change. Main thread only.
class SetupModel : public QObject
{
    Q_OBJECT

public:
    struct Collaborators
    {
        Clock& clock;
        Preferences& preferences;
        StationLog& log;
        LoginItem& loginItem;
        FolderChooser& folderChooser;
        // Puts plain text on the clipboard.
        std::function<void(const QString&)> setClipboard;
        // AppModel::connectEvents and AppModel::replaySetupRowIfNeeded.
        std::function<void()> connectEvents;
        std::function<void(std::optional<Ms> setupAt)> replaySetupRowIfNeeded;
        // The running executable's absolute path; written to the application-path file when installed.
        std::filesystem::path appPath;
        // Whether this is an installed Ferrovel (the resources folder holds the installed marker).
        bool installed = false;
        // The process's command-line arguments ("--no-login-item" among them).
        QStringList arguments;
        // The user's real home, where the shared folder must be.
        std::filesystem::path home;
    };

    static constexpr Ms copiedMs = 2000;
    static constexpr const char* loginDefaultKey = "loginItemDefaultApplied";

    explicit SetupModel(Collaborators collaborators, QObject* parent = nullptr);
    ~SetupModel() override;

    const SetupState& state() const { return state_; }
    bool loginEnabled() const { return loginEnabled_; }
    const std::optional<std::string>& loginError() const { return loginError_; }
    bool copied() const { return copied_; }
    bool connected() const { return connected_; }
    const std::optional<std::string>& folderError() const { return folderError_; }
    FolderWatcher* watcher() const { return watcher_.get(); }
    bool needsMove() const { return needsMove_; }

    // Called once at launch, right after the application model has started.
    void start();
    // Re-reads the setup file and the login item's status.
    void refresh();
    // Asks the user for the shared folder and connects it.
    void connectFolder();
    // Puts text on the clipboard and sets copied for two seconds.
    void copy(const QString& text);
    // Registers or unregisters the login item, then reads back what the desktop now reports.
    void setLogin(bool on);

signals:
    void stateChanged();
    void loginEnabledChanged();
    void loginErrorChanged();
    void copiedChanged();
    void connectedChanged();
    void folderErrorChanged();

private:
    void setState(const SetupState& value);
    void setLoginEnabled(bool value);
    void setLoginError(const std::optional<std::string>& value);
    void setCopied(bool value);
    void setConnected(bool value);
    void setFolderError(const std::optional<std::string>& value);
    void didConnect();
    void applyLoginDefault();

    Collaborators c_;
    SetupState state_ = SetupState::missing();
    bool loginEnabled_ = false;
    std::optional<std::string> loginError_;
    bool copied_ = false;
    bool connected_ = false;
    std::optional<std::string> folderError_;
    std::unique_ptr<FolderWatcher> watcher_;
    bool needsMove_ = false;
    // One timer per copy, so each copy clears the flag two seconds after it; the first to end wins.
    std::vector<std::unique_ptr<Timer>> copyTimers_;
};

} // namespace ferrovel
