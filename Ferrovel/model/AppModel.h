#pragma once

#include "core/Candidate.h"
#include "core/Clock.h"
#include "core/Event.h"
#include "core/LocalTime.h"
#include "core/TrainEngine.h"
#include "model/UIModel.h"
#include "platform/StationLog.h"
#include "platform/StationLogSink.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ferrovel {

class Announcer;
struct DayStats;
class EventsWatcher;
class LogSink;
class MicrophoneMonitor;
class Preferences;
class ScriptPlayer;
struct VoiceSettings;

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
        // When the process with a pid started, to tell it from a later one under the same pid; none when
        // absent or the process is gone.
        std::function<std::optional<std::uint64_t>(std::int64_t pid)> processStartOf;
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

    // Events in file order, each applied in turn with its calls made, then the display pushed and the
    // deadline armed once for all of them.
    void handleBatch(const std::vector<Event>& events);
    // The same for lines of the events file, each ended by a line feed: each parsed as it is applied; a
    // line that is not an event is left out. (The watcher's batches take this way, with the push left to
    // finishSoon.)
    void handleLines(std::string_view lines);
    // One event, from a replay or a test: a batch of one.
    void handle(const Event& event);
    // Writes what is waiting to be written (today's counters) now: at quit, and before the day turns.
    void flush();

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
    // Applies the events each hands to the function it is given, in that order, as one batch; returns
    // how many there were. The display follows from finishBatch.
    template<typename Each>
    std::size_t applyEach(const Each& each);
    std::size_t applyLines(std::string_view lines);
    // The voice's part of the display, the display and the deadline, once for what was applied.
    void finishBatch();
    // One batch of the watcher's: applied at once, its log lines held and its display left to finishSoon.
    void takeWatcherLines(std::string_view lines);
    // finishBatch for the watcher's batches, once those queued meanwhile are applied too.
    void finishSoon();
    void apply(const Event& event, const VoiceSettings& settings);
    void countIfFinished(const std::string& id);
    void setToday(const DayStats& today);
    void releaseMemoryIfShrunk();
    void forgetGoneRuns();
    bool micInUse() const;
    void pushState();
    // Without notify, the caller emits stateChanged itself.
    void syncVoiceState(bool notify = true);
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
    // Today's counters change with every finished run; they are written at most once a second.
    std::unique_ptr<Timer> statsTask_;
    bool statsDirty_ = false;
    // Zone offsets of whole minutes, asked afresh after each turn of the clock's minute (so a change of
    // zone shows within a minute) instead of a zone lookup for every row of every push.
    mutable std::map<Ms, std::int64_t> offsets_;
    // The local day and zone offset the date line was last made for.
    std::optional<std::pair<std::string, std::int64_t>> datedAs_;
    // Batches from the current watcher; one from a watcher replaced meanwhile is not its to count.
    std::uint64_t watcherGeneration_ = 0;
    // The most trains the engine has held since its board was last empty, and the number it must fall to
    // before memory is handed back again.
    std::size_t peakTrains_ = 0;
    std::size_t trimBelow_ = 0;
    // Set while a batch is applied; the voice's changes meanwhile wait for its end.
    bool inBatch_ = false;
    bool voiceChanged_ = false;
    // The watcher's batches: applied, with their display still to follow; a finish queued; their log
    // lines held until it.
    bool batchOwed_ = false;
    bool finishQueued_ = false;
    std::optional<StationLog::Hold> batchLog_;
    bool started_ = false;
    // The runs already counted into today's figures: train id and the run's start.
    std::set<std::pair<std::string, Ms>> countedRuns_;
    std::set<std::string> seenCancelled_;
    bool boardIsKey_ = false;
    bool historyAsked_ = false;
    std::optional<bool> serverUp_;
};

} // namespace ferrovel
