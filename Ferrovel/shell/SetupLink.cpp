#include "shell/SetupLink.h"

#include "model/AppModel.h"
#include "platform/SettingsPreferences.h"
#include "platform/SetupFiles.h"
#include "platform/SharedFolder.h"
#include "platform/StationPaths.h"

namespace ferrovel {

namespace {

bool connected = false;

} // namespace

// Until the setup model drives this, the shell resolves the folder and starts the watcher itself.
void SetupLink::start(const QStringList& arguments)
{
    (void)arguments;
    static SettingsPreferences preferences;
    const SharedFolder::Status status = SharedFolder::resolve(preferences);
    connected = status.kind == SharedFolder::Status::Kind::connected;
    if (!connected)
        return;
    AppModel::shared().connectEvents();
    const SetupState state = Setup::load(StationPaths::setupFile());
    if (state.info())
        AppModel::shared().replaySetupRowIfNeeded(state.info()->at);
}

bool SetupLink::isComplete()
{
    return connected && Setup::load(StationPaths::setupFile()).isOK();
}

} // namespace ferrovel
