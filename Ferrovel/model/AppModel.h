#pragma once

#include "core/Candidate.h"
#include "core/Clock.h"
#include "core/Event.h"
#include "core/LocalTime.h"
#include "core/TrainEngine.h"
#include "model/UIModel.h"
#include "platform/StationLogSink.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ferrovel {

class Announcer;
class EventsWatcher;
class LogSink;
class MicrophoneMonitor;
class Preferences;
class ScriptPlayer;
class StationLog;

// The two actions of the ticker: hear the last call again, end the user's mute.
struct VoiceControls
{
    std::function<void()> replay;
    std::function<void()> unmute;
};

// The one object that ties the station together: it owns the display state, the train engine, the voice,
// the events watcher and the microphone monitor, moves every event from the file through the engine to the
// voice and the display, and keeps the display current between events with three timers. Views follow it
// through its signals and the display state; any number of them may listen. Main thread only.
class AppModel : public QObject
{
    Q_OBJECT

public:
    // Everything the model talks to, so tests can hand it a manual clock, an in-memory store and
    // recording stand-ins, and the application the real ones (made in one place, the composition root
    // shell/RealStation).
    struct Collaborators
    {
        Clock& clock;
        Preferences& preferences;
        StationLog& log;
        ScriptPlayer& player;
        // Whether an application records from the microphone right now.
        std::function<bool()> micInUse;
        // Starts watching the microphone and returns the watch; the handler runs whenever its use may have
        // changed. May return nothing (no watch), as tests do.
        std::function<std::unique_ptr<MicrophoneMonitor>(std::function<void()> handler)> watchMicrophone;
        // Posts a held call as a desktop notification.
        std::function<void(const std::vector<Candidate>&)> postNotification;
        // The events file to tail, asked at each (re)connection: the user may have moved the shared folder.
        std::function<std::filesystem::path()> eventsFile;
        std::filesystem::path userClipsDir;
        // The user's time zone, the one source of every local time: the clock, the rows, the day's
        // counters and quiet hours. UTC when absent.
        UtcOffset utcOffsetSeconds;
        // The board's date line for an instant in a zone that far ahead of UTC (utcOffsetSeconds's answer
        // for it); none when absent.
        std::function<std::string(Ms instant, std::int64_t utcOffsetSeconds)> dateText;
    };

    explicit AppModel(Collaborators collaborators, QObject* parent = nullptr);
    ~AppModel() override;

    // Starts the log, the voice, the microphone watch and the minute clock. Runs once.
    void start();
    // (Re)starts tailing the events file; the engine keeps its trains.
    void connectEvents();
    // Every CANCELLED row now on the board counts as seen by the user.
    void markCancelledSeen();
    // Replays the "Setup complete" row for a fresh setup that has not been shown yet.
    void replaySetupRowIfNeeded(std::optional<Ms> setupAt);
    VoiceControls voice();
    // Asks whoever shows the board to open it (a notification's action, the card, the tray).
    void requestOpenBoard();

    // One event from the events file (the watcher's jobs arrive here) or from a replay.
    void handle(const Event& event);

    UIModel& ui() { return ui_; }
    const TrainEngine& engine() const { return engine_; }
    Announcer* announcer() { return announcer_.get(); }
    EventsWatcher* watcher() { return watcher_.get(); }
    const std::set<std::string>& seenCancelled() const { return seenCancelled_; }

    // Set by the shell while the board window is the key window.
    void setBoardIsKey(bool isKey) { boardIsKey_ = isKey; }

signals:
    // After every push of the display state, every sync of the voice's part of it, and every change of
    // the seen cancellations: what the tray icon and the open windows redraw from.
    void stateChanged();
    // Someone asked for the board window.
    void openBoardRequested();

private:
    // Brings the engine up to what the events file says ran before this process started, silently.
    void rebuild(const std::vector<Event>& events);
    void countIfFinished(const std::string& id);
    void pushState();
    void syncVoiceState();
    void scheduleClock();
    void scheduleDeadline();
    void onSpoken(const std::vector<Candidate>& batch);
    std::int64_t offsetAt(Ms instant) const;
    std::string todayKey(Ms now) const;
    void writeLog(const std::string& message);

    Collaborators c_;
    StationLogSink logSink_;
    UIModel ui_;
    TrainEngine engine_;
    std::unique_ptr<Announcer> announcer_;
    std::unique_ptr<EventsWatcher> watcher_;
    std::unique_ptr<MicrophoneMonitor> mic_;
    std::unique_ptr<Timer> deadlineTask_;
    std::unique_ptr<Timer> clockTask_;
    std::unique_ptr<Timer> muteTask_;
    bool started_ = false;
    std::set<std::string> countedRuns_;
    std::set<std::string> seenCancelled_;
    bool boardIsKey_ = false;
    bool historyAsked_ = false;
    std::optional<bool> serverUp_;
};

} // namespace ferrovel
