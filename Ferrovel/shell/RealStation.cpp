/*
 * Builds the real application's services and wires them into the two models through Collaborators
 * structs made of references and lambdas. Members are constructed in declaration order, so the
 * clocks, the log sink and the settings exist before anything that takes them. The models keep
 * references to everything made earlier, which is why the destructor takes them down first.
 * parts() hands out references into these members, so they stay valid only while the station
 * lives.
 */
#include "shell/RealStation.h"

#include "core/BufferedPreferences.h"
#include "model/AppModel.h"
#include "model/LocaleDate.h"
#include "model/Settings.h"
#include "notify/Notifier.h"
#include "platform/ClipLibrary.h"
#include "platform/ClipPlayer.h"
#include "platform/Microphone.h"
#include "platform/MicrophoneMonitor.h"
#include "platform/SettingsPreferences.h"
#include "platform/StationPaths.h"
#include "setup/AutostartEntry.h"
#include "setup/DialogFolderChooser.h"
#include "setup/SetupModel.h"
#include "terminal/ProcessTree.h"
#include "terminal/TerminalAccess.h"
#include "terminal/TerminalRaiser.h"

#include <QClipboard>
#include <QGuiApplication>

#include <ctime>

namespace ferrovel {

// Floors to whole seconds rather than truncating. For -1500 ms, the division gives -1, the
// remainder is -500, and the result becomes -2 s.
std::int64_t RealStation::localUtcOffsetSeconds(Ms instant)
{
    Ms seconds = instant / 1000;
    if (instant % 1000 < 0)
        --seconds;
    const auto t = static_cast<std::time_t>(seconds);
    std::tm local {};
    // localtime_r need not read the zone settings again by itself, so this call lets a changed TZ
    // or zone file take effect.
    tzset();
    // If the conversion fails, the offset falls back to zero, which is UTC.
    if (!localtime_r(&t, &local))
        return 0;
    return local.tm_gmtoff;
}

// bootTime_ is declared before disk_ and preferences_, so it is already built when the buffered
// preferences and the player receive it.
RealStation::RealStation(LaunchOptions options, StationLog& log, QStringList arguments)
    : options_(options)
    , log_(log)
    , logSink_(log)
    , disk_(std::make_unique<SettingsPreferences>())
    , preferences_(std::make_unique<BufferedPreferences>(*disk_, bootTime_))
    , settings_(std::make_unique<Settings>(*preferences_))
    , player_(std::make_unique<ClipPlayer>(ClipLibrary::standard(), logSink_, bootTime_))
    , notifier_(std::make_unique<Notifier>(logSink_))
    , raiser_(TerminalRaiser::forDesktop())
    , loginItem_(
          std::make_unique<AutostartEntry>(AutostartEntry::defaultFile(), StationPaths::applicationPath()))
    , folderChooser_(std::make_unique<DialogFolderChooser>())
{
    // A refused settings file is only logged; the station carries on with the buffered store.
    if (disk_->refusal())
        logSink_.write(*disk_->refusal());
    // The lambda reads the setting when it is called, not once here, so a later volume change is
    // seen.
    player_->volume = [this] { return static_cast<float>(settings_->volume()); };
    TerminalRaiser& raiser = *raiser_;
    // The raiser is captured by reference to the object raiser_ owns. terminals_ is declared after
    // raiser_, so it is destroyed first and never outlives it.
    terminals_ = std::make_unique<TerminalAccess>(
        raiser.unavailable(), [&raiser](const BoardRow& row) { return raiser.raise(row.term); });

    model_ = std::make_unique<AppModel>(AppModel::Collaborators {
        .clock = bootTime_,
        .preferences = *preferences_,
        .log = log_,
        .player = *player_,
        .micInUse = [] { return Microphone::isInUse(); },
        .watchMicrophone =
            [](std::function<void()> handler) {
                // The monitor is started before it is returned, and ownership passes to the model
                // that asked for it.
                auto monitor = std::make_unique<MicrophoneMonitor>(std::move(handler));
                monitor->start();
                return monitor;
            },
        .postNotification = [this](const std::vector<Candidate>& batch) { notifier_->post(batch); },
        .eventsFile = [] { return StationPaths::eventsFile(); },
        .userClipsDir = StationPaths::userClipsDir(),
        .utcOffsetSeconds = localUtcOffsetSeconds,
        .dateText = [](Ms instant, std::int64_t offset) { return localeDateText(instant, offset); },
        .processStartOf = [](std::int64_t pid) { return ProcessTree::startTimeOf(pid); },
    });

    // A demonstration never touches the user's start at login.
    if (options_.demo && !arguments.contains(QStringLiteral("--no-login-item")))
        arguments << QStringLiteral("--no-login-item");
    // arguments is moved in here, after the demo flag may have been appended, so it must not be
    // used afterwards.
    setup_ = std::make_unique<SetupModel>(SetupModel::Collaborators {
        .clock = bootTime_,
        .preferences = *preferences_,
        .log = log_,
        .loginItem = *loginItem_,
        .folderChooser = *folderChooser_,
        .setClipboard =
            [](const QString& text) {
                // A null clipboard is skipped silently.
                if (QClipboard* clipboard = QGuiApplication::clipboard()) {
                    clipboard->clear();
                    clipboard->setText(text, QClipboard::Clipboard);
                }
            },
        .connectEvents = [this] { model_->connectEvents(); },
        .replaySetupRowIfNeeded
        = [this](std::optional<Ms> setupAt) { model_->replaySetupRowIfNeeded(setupAt); },
        .appPath = StationPaths::applicationPath(),
        .installed = StationPaths::installedApplication().has_value(),
        .arguments = std::move(arguments),
        .home = StationPaths::realHome(),
    });
}

// The models go first: they hold references to everything made before them. The settings still waiting
// reach the file last.
RealStation::~RealStation()
{
    // Setup goes before the app model because its connectEvents and replaySetupRowIfNeeded lambdas
    // call into model_.
    setup_.reset();
    model_.reset();
    preferences_->flush();
}

// If no resources folder is found, an empty path is passed on.
AppParts RealStation::parts()
{
    return AppParts {
        .options = options_,
        .clock = bootTime_,
        .frames = frames_,
        .tiles = tiles_,
        .preferences = *preferences_,
        .settings = *settings_,
        .log = log_,
        .model = *model_,
        .setup = *setup_,
        .notifier = *notifier_,
        .terminals = *terminals_,
        .resources = StationPaths::resourcesDir().value_or(std::filesystem::path()),
    };
}

} // namespace ferrovel
