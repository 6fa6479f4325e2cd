#include "shell/RealStation.h"

#include "core/VoiceSettings.h"
#include "model/LocaleDate.h"
#include "notify/Notifier.h"
#include "platform/ClipLibrary.h"
#include "platform/ClipPlayer.h"
#include "platform/Microphone.h"
#include "platform/MicrophoneMonitor.h"
#include "platform/QtClock.h"
#include "platform/SettingsPreferences.h"
#include "platform/StationLog.h"
#include "platform/StationLogSink.h"
#include "platform/StationPaths.h"
#include "terminal/ProcessTree.h"

#include <ctime>

namespace ferrovel {

namespace RealStation {

std::int64_t localUtcOffsetSeconds(Ms instant)
{
    Ms seconds = instant / 1000;
    if (instant % 1000 < 0)
        --seconds;
    const auto t = static_cast<std::time_t>(seconds);
    std::tm local {};
    tzset();
    if (!localtime_r(&t, &local))
        return 0;
    return local.tm_gmtoff;
}

Preferences& preferences()
{
    static SettingsPreferences& store = []() -> SettingsPreferences& {
        static SettingsPreferences made;
        if (made.refusal())
            StationLogSink::shared().write(*made.refusal());
        return made;
    }();
    return store;
}

Clock& clock()
{
    // The model's timers must count through a suspend, so they run on the boot-time clock, not on the
    // animations' frame source.
    static QtClock bootTime;
    return bootTime;
}

AppModel::Collaborators collaborators()
{
    // Created on first use and kept for the life of the process, like the model wired to them.
    Clock& clock = RealStation::clock();
    Preferences& preferences = RealStation::preferences();
    static ClipPlayer& player = []() -> ClipPlayer& {
        static ClipPlayer made(ClipLibrary::standard(), StationLogSink::shared(), RealStation::clock());
        made.volume
            = [] { return static_cast<float>(VoiceSettings::load(RealStation::preferences()).volume); };
        return made;
    }();
    return AppModel::Collaborators {
        .clock = clock,
        .preferences = preferences,
        .log = StationLog::shared(),
        .player = player,
        .micInUse = [] { return Microphone::isInUse(); },
        .watchMicrophone =
            [](std::function<void()> handler) {
                auto monitor = std::make_unique<MicrophoneMonitor>(std::move(handler));
                monitor->start();
                return monitor;
            },
        .postNotification = [](const std::vector<Candidate>& batch) { Notifier::shared().post(batch); },
        .eventsFile = [] { return StationPaths::eventsFile(); },
        .userClipsDir = StationPaths::userClipsDir(),
        .utcOffsetSeconds = localUtcOffsetSeconds,
        .dateText = [](Ms instant) { return localeDateText(instant); },
        .processStartOf = [](std::int64_t pid) { return ProcessTree::startTimeOf(pid); },
    };
}

} // namespace RealStation

AppModel& AppModel::shared()
{
    static AppModel* model = new AppModel(RealStation::collaborators());
    return *model;
}

} // namespace ferrovel
