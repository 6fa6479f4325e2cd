#pragma once

#include "core/Time.h"
#include "model/AppModel.h"

#include <cstdint>

namespace ferrovel::RealStation {

// The one place that wires the model to the real world: the boot-time clock, the settings store, the
// log file, the clip player on the sound server, the microphone, desktop notifications, the events file
// of the shared folder, the process's time zone and the locale's date line. AppModel::shared() is made
// from these; everything else gets the model handed in.
AppModel::Collaborators collaborators();

// The process's one settings store and the boot-time clock of its model timers, shared by every part that
// reads or writes settings or arms such a timer (the app and setup models, the shell, the views).
Preferences& preferences();
Clock& clock();

// The process's time zone at an instant, looked up afresh each time so the board follows the user's
// change of zone without a restart.
std::int64_t localUtcOffsetSeconds(Ms instant);

} // namespace ferrovel::RealStation
