#pragma once

#include "core/FrameClock.h"
#include "core/Time.h"
#include "platform/QtClock.h"
#include "platform/StationLogSink.h"
#include "shell/AppParts.h"
#include "tiles/TileScheduler.h"

#include <QStringList>

#include <cstdint>
#include <memory>

namespace ferrovel {

class AppModel;
class BufferedPreferences;
class ClipPlayer;
class DialogFolderChooser;
class AutostartEntry;
class Notifier;
class Settings;
class SettingsPreferences;
class SetupModel;
class TerminalAccess;
class TerminalRaiser;

// The composition root of the real application, built once in main after the application object: the
// boot-time and frame clocks, the settings store, the clip player on the sound server, the microphone,
// desktop notifications, the window raiser, the autostart entry, the folder dialog and the two models wired
// to them. It owns them for the life of the process and hands them down as AppParts.
class RealStation
{
public:
    // log is the process's station log; arguments the process's command line (read by setup).
    RealStation(LaunchOptions options, StationLog& log, QStringList arguments);
    ~RealStation();
    RealStation(const RealStation&) = delete;
    RealStation& operator=(const RealStation&) = delete;

    AppParts parts();
    FrameClock& frames() { return frames_; }

    // The process's time zone at an instant, looked up afresh each time so the board follows the user's
    // change of zone without a restart.
    static std::int64_t localUtcOffsetSeconds(Ms instant);

private:
    LaunchOptions options_;
    StationLog& log_;
    StationLogSink logSink_;
    // The model's timers must count through a suspend, so they run on the boot-time clock, not on the
    // animations' frame source.
    QtClock bootTime_;
    QtClock frameBase_;
    FrameClock frames_ {frameBase_};
    TileScheduler tiles_ {frames_};
    std::unique_ptr<SettingsPreferences> disk_;
    // Every part reads and writes the settings here; the file hears of changes at most once a second,
    // and of the last ones when the station is taken down.
    std::unique_ptr<BufferedPreferences> preferences_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<ClipPlayer> player_;
    std::unique_ptr<Notifier> notifier_;
    std::unique_ptr<TerminalRaiser> raiser_;
    std::unique_ptr<TerminalAccess> terminals_;
    std::unique_ptr<AutostartEntry> loginItem_;
    std::unique_ptr<DialogFolderChooser> folderChooser_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<SetupModel> setup_;
};

} // namespace ferrovel
