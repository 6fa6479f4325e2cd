/*
 * Holds the setup state: whether the shared folder is connected and why it failed, the loaded
 * setup, the login item's state and error, and a brief copied flag, each setter emitting its
 * signal only when its value changes. start resolves the stored folder, then refresh reloads setup
 * and login state; connecting a folder, a change seen by the folder watcher, and each login change
 * call refresh again. Callbacks hold a QPointer to the model and do nothing once it is gone.
 */
#include "setup/SetupModel.h"

#include "core/Preferences.h"
#include "core/Setup.h"
#include "platform/FolderWatcher.h"
#include "platform/SetupFiles.h"
#include "platform/SharedFolder.h"
#include "platform/StationLog.h"
#include "platform/StationPaths.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

#include <algorithm>

namespace ferrovel {

SetupModel::SetupModel(Collaborators collaborators, QObject* parent)
    : QObject(parent)
    , c_(std::move(collaborators))
    , needsMove_(Setup::needsMove(c_.appPath.string()))
{
}

SetupModel::~SetupModel() = default;

void SetupModel::start()
{
    const SharedFolder::Status status = SharedFolder::resolve(c_.preferences, c_.home);
    switch (status.kind) {
    case SharedFolder::Status::Kind::connected:
        didConnect();
        break;
    case SharedFolder::Status::Kind::failed:
        setConnected(false);
        setFolderError(status.reason);
        c_.log.write("shared folder: " + status.reason);
        break;
    case SharedFolder::Status::Kind::notConnected:
        setConnected(false);
        break;
    }
    // refresh runs whatever the status, so a failed or absent folder still yields the missing
    // state and a fresh login reading.
    refresh();
    applyLoginDefault();
}

void SetupModel::refresh()
{
    // Without a connected folder the setup file is not read at all.
    setState(
        connected_ ? Setup::load(StationPaths::setupFile(), Setup::requiredVersion) : SetupState::missing());
    setLoginEnabled(c_.loginItem.isEnabled());
}

void SetupModel::connectFolder()
{
    QPointer<SetupModel> self(this);
    c_.folderChooser.choose(StationPaths::defaultSharedDir(), [self](std::filesystem::path folder) {
        // The chooser may answer after the model is destroyed; then nothing happens.
        if (!self)
            return;
        const SharedFolder::Connection connection
            = SharedFolder::connect(folder, self->c_.preferences, self->c_.home);
        // A failed connection only records its message; the connected state stays as it was.
        if (!connection.ok()) {
            self->setFolderError(connection.message());
            return;
        }
        self->didConnect();
        // The row is replayed only when the freshly loaded setup is OK, from its info's at.
        if (self->state_.isOK())
            self->c_.replaySetupRowIfNeeded(self->state_.info()->at);
    });
}

void SetupModel::copy(const QString& text)
{
    if (c_.setClipboard)
        c_.setClipboard(text);
    setCopied(true);
    // Timers that have run are dropped here rather than inside their own callback.
    std::erase_if(copyTimers_, [](const std::unique_ptr<Timer>& timer) { return !timer->isActive(); });
    auto timer = c_.clock.makeTimer();
    QPointer<SetupModel> self(this);
    timer->start(copiedMs, [self] {
        if (self)
            self->setCopied(false);
    });
    copyTimers_.push_back(std::move(timer));
}

void SetupModel::setLogin(bool on)
{
    const std::optional<std::string> failure = c_.loginItem.set(on);
    setLoginError(failure);
    if (failure)
        c_.log.write("login item: " + *failure);
    refresh();
}

void SetupModel::didConnect()
{
    setConnected(true);
    setFolderError(std::nullopt);
    // Only an installed Ferrovel is worth pointing the hooks at; a build tree's binary comes and goes.
    Setup::writeAppPath(c_.installed ? std::optional(c_.appPath) : std::nullopt, StationPaths::appPathFile());
    // The previous watcher is stopped before it is replaced, so repeated connects leave one watch
    // on the shared folder.
    if (watcher_)
        watcher_->stop();
    QPointer<SetupModel> self(this);
    watcher_ = std::make_unique<FolderWatcher>(StationPaths::sharedDir(), [self] {
        if (self)
            self->refresh();
    });
    if (c_.connectEvents)
        c_.connectEvents();
    refresh();
}

void SetupModel::applyLoginDefault()
{
    // The default is applied at most once: the flag is written before the login item is touched,
    // so a failed set is not retried on later starts, while an uninstalled run or --no-login-item
    // returns before writing it and leaves the default for a later start.
    if (c_.preferences.readBool(loginDefaultKey))
        return;
    if (!c_.installed)
        return;
    if (c_.arguments.contains(QStringLiteral("--no-login-item")))
        return;
    c_.preferences.writeBool(loginDefaultKey, true);
    // An entry already there (perhaps edited or switched off by the user) is theirs: the default only
    // adds one where there is none.
    if (c_.loginItem.isPresent()) {
        refresh();
        return;
    }
    setLogin(true);
}

void SetupModel::setState(const SetupState& value)
{
    if (state_ == value)
        return;
    state_ = value;
    emit stateChanged();
}

void SetupModel::setLoginEnabled(bool value)
{
    if (loginEnabled_ == value)
        return;
    loginEnabled_ = value;
    emit loginEnabledChanged();
}

void SetupModel::setLoginError(const std::optional<std::string>& value)
{
    if (loginError_ == value)
        return;
    loginError_ = value;
    emit loginErrorChanged();
}

void SetupModel::setCopied(bool value)
{
    if (copied_ == value)
        return;
    copied_ = value;
    emit copiedChanged();
}

void SetupModel::setConnected(bool value)
{
    if (connected_ == value)
        return;
    connected_ = value;
    emit connectedChanged();
}

void SetupModel::setFolderError(const std::optional<std::string>& value)
{
    if (folderError_ == value)
        return;
    folderError_ = value;
    emit folderErrorChanged();
}

} // namespace ferrovel
