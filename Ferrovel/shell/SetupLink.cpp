#include "shell/SetupLink.h"

#include "setup/SetupModel.h"

namespace ferrovel {

void SetupLink::start(const QStringList& arguments)
{
    (void)arguments; // the setup model reads the process's own arguments
    SetupModel::shared().start();
}

bool SetupLink::isComplete()
{
    const SetupModel& setup = SetupModel::shared();
    return setup.connected() && setup.state().isOK();
}

} // namespace ferrovel
