#include "setup/SetupModel.h"

#include "platform/FolderWatcher.h"

namespace ferrovel {

SetupModel::~SetupModel() = default;

} // namespace ferrovel
