#include "model/AppModel.h"

#include "core/AnnouncementBuilder.h"
#include "core/Announcer.h"
#include "core/DayStats.h"
#include "core/Preferences.h"
#include "core/SetupReplay.h"
#include "core/VoiceSettings.h"
#include "platform/EventsWatcher.h"
#include "platform/FileUtil.h"
#include "platform/MemoryRelease.h"
#include "platform/MicrophoneMonitor.h"
#include "platform/StationLog.h"

#include <QPointer>

#include <algorithm>
#include <system_error>
#include <utility>

namespace ferrovel {

namespace {

constexpr Ms minuteMs = 60'000;
// The minute clock pushes this long after each whole minute, so the clock text has surely turned over.
constexpr Ms clockLagMs = 200;
// The deadline timer fires this long after the engine's deadline, and never sooner than the floor.
constexpr Ms deadlineLagMs = 20;
constexpr Ms deadlineFloorMs = 50;
constexpr Ms replayWindowMs = 600'000;
// Today's counters are written this long after their first change, so a flood of finished runs costs one
// write a second instead of one each.
constexpr Ms statsWriteMs = 1'000;
// Batches on their way from the watcher to the main thread: enough to keep both busy, few enough that a
// flood waits in the file rather than in memory.
constexpr int batchesInFlight = 8;
// Memory is handed back once the engine holds a quarter of the trains it held at most, from at least
// this many: a flood, not the ebb and flow of a day.
constexpr std::size_t floodTrains = 1'000;

Ms floorMinute(Ms instant)
{
    return instant / minuteMs - (instant % minuteMs < 0 ? 1 : 0);
}

} // namespace

AppModel::AppModel(Collaborators collaborators, QObject* parent)
    : QObject(parent)
    , c_(std::move(collaborators))
    , logSink_(c_.log)
    , deadlineTask_(c_.clock.makeTimer())
    , clockTask_(c_.clock.makeTimer())
    , muteTask_(c_.clock.makeTimer())
    , statsTask_(c_.clock.makeTimer())
{
    if (c_.utcOffsetSeconds)
        engine_.utcOffset = [this](Ms instant) { return offsetAt(instant); };
}

AppModel::~AppModel()
{
    flush();
    // The watcher's thread must be gone before the model it posts to.
    if (watcher_)
        watcher_->stop();
}

void AppModel::writeLog(const std::string& message)
{
    c_.log.write(message);
}

// A zone's offset changes only on whole minutes, so one answer serves every instant of a minute.
std::int64_t AppModel::offsetAt(Ms instant) const
{
    if (!c_.utcOffsetSeconds)
        return 0;
    const Ms minute = floorMinute(instant);
    if (const auto known = offsets_.find(minute); known != offsets_.end())
        return known->second;
    if (offsets_.size() >= 256)
        offsets_.clear();
    const std::int64_t offset = c_.utcOffsetSeconds(instant);
    offsets_.emplace(minute, offset);
    return offset;
}

std::string AppModel::todayKey(Ms now) const
{
    return DayStats::dayKey(now, offsetAt(now));
}

void AppModel::start()
{
    if (started_)
        return;
    started_ = true;

    files::makeFolders(c_.userClipsDir);

    c_.log.trimIfLarge();
    writeLog("Ferrovel started");

    auto relevant = [this](const Candidate& candidate) {
        return candidate.outcome != Outcome::wait || engine_.isWaiting(candidate.trainID);
    };
    announcer_ = std::make_unique<Announcer>(
        c_.player, [this] { return micInUse(); }, c_.clock, relevant, logSink_);
    announcer_->onSpoken = [this](const std::vector<Candidate>& batch) { onSpoken(batch); };
    announcer_->onChange = [this] {
        // Within a batch the voice's part of the display follows once, with the rest, at its end.
        if (inBatch_)
            voiceChanged_ = true;
        else
            syncVoiceState();
    };

    if (c_.watchMicrophone) {
        QPointer<AppModel> self(this);
        // Each change of the microphone's use becomes its own main-thread job, whatever thread it came from.
        mic_ = c_.watchMicrophone([self] {
            QMetaObject::invokeMethod(
                self.data(),
                [self] {
                    if (self)
                        self->syncVoiceState();
                },
                Qt::QueuedConnection);
        });
    }

    syncVoiceState();
    pushState();
    scheduleClock();
}

void AppModel::connectEvents()
{
    if (watcher_) {
        watcher_->stop();
        watcher_.reset();
    }
    QPointer<AppModel> self(this);
    const std::uint64_t generation = ++watcherGeneration_;
    // The watcher calls this on its own thread, in file order, once per chunk it read; queued calls keep
    // that order on the main thread, one job per batch. The display follows once for the batches queued
    // together (see finishSoon), and each batch's buffer goes back to the watcher for the next one.
    auto onLines = [self, generation](std::string lines) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, lines = std::move(lines)]() mutable {
                if (!self)
                    return;
                self->takeWatcherLines(lines);
                if (self->watcher_ && self->watcherGeneration_ == generation)
                    self->watcher_->batchHandled(std::move(lines));
            },
            Qt::QueuedConnection);
    };
    watcher_ = std::make_unique<EventsWatcher>(c_.eventsFile ? c_.eventsFile() : std::filesystem::path(),
        onLines, EventsWatcher::Options {.maxBatchesInFlight = batchesInFlight});
    // The first file this process follows also tells it what ran before it started: trains that may
    // still run are rebuilt from the file's recent part, which reaches the main thread before any news.
    if (!historyAsked_) {
        historyAsked_ = true;
        watcher_->setHistory(
            saturatingSub(c_.clock.nowMs(), TrainEngine::staleShellMs), [self](std::vector<Event> events) {
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, events = std::move(events)] {
                        if (self)
                            self->rebuild(events);
                    },
                    Qt::QueuedConnection);
            });
    }
    watcher_->start();
}

void AppModel::rebuild(const std::vector<Event>& events)
{
    const Ms now = c_.clock.nowMs();
    engine_.departedSpeakMs = VoiceSettings::load(c_.preferences).departedSpeakMs();
    const StationLog::Hold logHold(c_.log);
    for (const Event& event : events) {
        if (const auto setupAt = SetupReplay::at(event.id))
            c_.preferences.writeInteger(std::string(SetupReplay::lastKey), *setupAt);
        // Each event at the time it happened, so that finished trains expire and forgotten ones go stale
        // as they would have; a time from the future counts as now.
        // Its calls were made, or held, by the process that saw it first: they are not made again, and
        // no notification is posted for them.
        engine_.apply(event, std::min(event.ts, now));
        // Runs that finished before the restart were counted into today's figures then.
        if (const auto it = engine_.trains().find(event.id);
            it != engine_.trains().end() && it->second.visible && isFinished(it->second.status))
            countedRuns_.emplace(event.id, it->second.runStart);
    }
    engine_.tick(now);
    writeLog("rebuilt " + std::to_string(engine_.trains().size()) + " trains from "
        + std::to_string(events.size()) + " recent events");
    pushState();
    scheduleDeadline();
}

void AppModel::handle(const Event& event)
{
    handleBatch({event});
}

template<typename Each>
std::size_t AppModel::applyEach(const Each& each)
{
    // Nothing else runs on the main thread during a batch, so the settings cannot change within it.
    const VoiceSettings settings = VoiceSettings::load(c_.preferences);
    // A flood logs a line for most of its calls; the batch's lines go to the file in one write.
    const StationLog::Hold logHold(c_.log);
    std::size_t applied = 0;
    inBatch_ = true;
    each([&](const Event& event) {
        apply(event, settings);
        ++applied;
    });
    inBatch_ = false;
    if (const std::size_t trains = engine_.trains().size(); trains > peakTrains_) {
        peakTrains_ = trains;
        trimBelow_ = trains / 4;
    }
    return applied;
}

void AppModel::finishBatch()
{
    if (std::exchange(voiceChanged_, false))
        syncVoiceState(false);
    pushState();
    scheduleDeadline();
}

void AppModel::takeWatcherLines(std::string_view lines)
{
    if (!batchLog_)
        batchLog_.emplace(c_.log);
    if (applyLines(lines) > 0)
        batchOwed_ = true;
    finishSoon();
}

void AppModel::finishSoon()
{
    // Queued behind the batches already waiting, so that those are applied first; one is enough.
    if (std::exchange(finishQueued_, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            finishQueued_ = false;
            if (std::exchange(batchOwed_, false))
                finishBatch();
            // The batches' log lines reach the file after the display they led to.
            batchLog_.reset();
        },
        Qt::QueuedConnection);
}

void AppModel::handleBatch(const std::vector<Event>& events)
{
    const std::size_t applied = applyEach([&](const auto& applyOne) {
        for (const Event& event : events)
            applyOne(event);
    });
    if (applied > 0)
        finishBatch();
}

std::size_t AppModel::applyLines(std::string_view lines)
{
    return applyEach([&](const auto& applyOne) {
        for (std::size_t at = 0; at < lines.size();) {
            const std::size_t end = std::min(lines.find('\n', at), lines.size());
            // Each line is parsed as it is applied, into memory the one before it has just given back.
            if (const std::optional<Event> event = Event::parse(lines.substr(at, end - at)))
                applyOne(*event);
            at = end + 1;
        }
    });
}

void AppModel::handleLines(std::string_view lines)
{
    if (applyLines(lines) > 0)
        finishBatch();
}

void AppModel::apply(const Event& event, const VoiceSettings& settings)
{
    if (const auto setupAt = SetupReplay::at(event.id))
        c_.preferences.writeInteger(std::string(SetupReplay::lastKey), *setupAt);

    engine_.departedSpeakMs = settings.departedSpeakMs();

    const Ms now = c_.clock.nowMs();
    // A shell's broken clock read (a start at 0) must not make an `ls` a run of 56 years.
    Event trusted = event;
    trusted.ts = Event::trustedTime(event.ts, now, c_.clock.monotonicMs());
    // The process a line names is read now, while it is surely the one that wrote it.
    if (trusted.term && trusted.term->pid && c_.processStartOf)
        trusted.term->pidStartedAt = c_.processStartOf(*trusted.term->pid);
    std::vector<Candidate> candidates = engine_.apply(trusted, now);
    countIfFinished(event.id);

    const std::int64_t minute = VoiceSettings::minuteOfDay(now, offsetAt(now));
    for (Candidate& candidate : candidates) {
        if (!candidate.silence)
            candidate.silence = settings.silence(candidate, minute);
        if (!announcer_)
            continue; // not started: nothing can speak or record the call yet
        if (candidate.silence)
            announcer_->announceSilently(candidate);
        else
            announcer_->submit(candidate);
    }
}

void AppModel::countIfFinished(const std::string& id)
{
    const auto it = engine_.trains().find(id);
    if (it == engine_.trains().end())
        return;
    const Train& train = it->second;
    if (!train.visible || !isFinished(train.status))
        return;
    if (!countedRuns_.emplace(id, train.runStart).second)
        return;

    DayStats today = ui_.today();
    today.roll(todayKey(c_.clock.nowMs()));
    today.count(train.status);
    setToday(today);
}

void AppModel::setToday(const DayStats& today)
{
    // A new day starts from the stored record of the old one being complete.
    if (today.day != ui_.today().day)
        flush();
    ui_.setToday(today);
    statsDirty_ = true;
    if (!statsTask_->isActive())
        statsTask_->start(statsWriteMs, [this] { flush(); });
}

void AppModel::flush()
{
    statsTask_->cancel();
    if (!statsDirty_)
        return;
    statsDirty_ = false;
    ui_.today().save(c_.preferences);
}

bool AppModel::micInUse() const
{
    // The monitor's subscription keeps the answer current; asking the sound server afresh is only for
    // the moments before its first answer.
    if (mic_) {
        if (const std::optional<bool> known = mic_->inUse())
            return *known;
    }
    return c_.micInUse ? c_.micInUse() : false;
}

void AppModel::forgetGoneRuns()
{
    // A run is counted when it finishes, and finishes once; once its train has left the engine, a later line
    // for the same id starts a run of its own, so the old key would only hold memory until the day ends.
    if (countedRuns_.size() <= engine_.trains().size())
        return;
    std::erase_if(countedRuns_, [this](const auto& run) { return !engine_.trains().contains(run.first); });
}

void AppModel::releaseMemoryIfShrunk()
{
    const std::size_t trains = engine_.trains().size();
    if (peakTrains_ < floodTrains || trains > trimBelow_)
        return;
    // The allocator keeps what a flood's trains and events took for its own later use; most of it would
    // stay resident for the rest of the session. A flood's trains expire within seconds of each other, so
    // the pages go back in a few steps (each at a quarter of the last), the last when the board is empty.
    releaseFreedMemory();
    trimBelow_ = trains / 4;
    if (trains == 0)
        peakTrains_ = 0;
}

void AppModel::onSpoken(const std::vector<Candidate>& batch)
{
    for (const Candidate& candidate : batch)
        ui_.addPulse(candidate.trainID);

    const std::optional<Silence> silence = announcer_->lastSilence();
    if (silence == Silence::micInUse && VoiceSettings::load(c_.preferences).notifyWhenMicBusy
        && c_.postNotification)
        c_.postNotification(batch);
    if (silence)
        return;

    DayStats today = ui_.today();
    today.roll(todayKey(c_.clock.nowMs()));
    today.calls = saturatingAdd(today.calls, 1);
    setToday(today);
}

void AppModel::markCancelledSeen()
{
    for (const BoardRow& row : ui_.rows()) {
        if (row.status == TrainStatus::cancelled)
            seenCancelled_.insert(row.id);
    }
    emit stateChanged();
}

void AppModel::replaySetupRowIfNeeded(std::optional<Ms> setupAt)
{
    const std::optional<std::int64_t> last
        = c_.preferences.readStoredInteger(std::string(SetupReplay::lastKey));
    const Ms now = c_.clock.nowMs();
    if (!setupAt)
        return;
    if (saturatingSub(now, *setupAt) > replayWindowMs)
        return;
    if (last && *last == *setupAt)
        return;
    c_.preferences.writeInteger(std::string(SetupReplay::lastKey), *setupAt);
    for (const Event& event : SetupReplay::events(*setupAt))
        handle(event);
}

VoiceControls AppModel::voice()
{
    QPointer<AppModel> self(this);
    return VoiceControls {
        [self] {
            if (self && self->announcer_)
                self->announcer_->replay();
        },
        [self] {
            if (self && self->announcer_)
                self->announcer_->unmute();
        },
    };
}

void AppModel::requestOpenBoard()
{
    emit openBoardRequested();
}

void AppModel::pushState()
{
    const Ms now = c_.clock.nowMs();
    ui_.setRows(engine_.rows(now));
    ui_.keepPulsesOf(ui_.rows());
    const std::int64_t offset = offsetAt(now);
    ui_.setClock(TrainEngine::hhmm(now, offset));
    const std::string day = todayKey(now);
    // The date line changes with the local day alone, and formatting it is the dearest part of a push.
    if (const std::pair<std::string, std::int64_t> dated {day, offset}; dated != datedAs_) {
        datedAs_ = dated;
        ui_.setDateText(c_.dateText ? c_.dateText(now, offset) : std::string());
    }

    if (day != ui_.today().day) {
        flush();
        ui_.setToday(DayStats::load(day, c_.preferences));
        countedRuns_.clear();
    }

    std::set<std::string> onBoard;
    for (const BoardRow& row : ui_.rows())
        onBoard.insert(row.id);
    std::erase_if(seenCancelled_, [&](const std::string& id) { return !onBoard.contains(id); });
    if (boardIsKey_) {
        for (const BoardRow& row : ui_.rows()) {
            if (row.status == TrainStatus::cancelled)
                seenCancelled_.insert(row.id);
        }
    }

    emit stateChanged();
}

void AppModel::syncVoiceState(bool notify)
{
    if (!announcer_)
        return;
    ui_.setMicBusy(micInUse());
    // The microphone's watch also sees the sound server come and go; only its changes are news, since a
    // failed playback may know better than a server that answers but cannot play.
    if (mic_) {
        if (const std::optional<bool> up = mic_->serverUp(); up && up != serverUp_) {
            serverUp_ = up;
            announcer_->setSoundServerUp(*up);
        }
    }
    if (announcer_->soundMissing() != ui_.soundMissing())
        writeLog(announcer_->soundMissing() ? "voice: no sound server, calls are shown but not heard"
                                            : "voice: sound server back");
    ui_.setSoundMissing(announcer_->soundMissing());

    const std::optional<Ms> mutedUntil = announcer_->mutedUntilMs();
    const bool muted = announcer_->isUserMuted();
    ui_.setMutedUntil(muted && mutedUntil ? std::optional<double>(static_cast<double>(*mutedUntil) / 1000.0)
                                          : std::nullopt);

    if (const std::optional<Ms> lastAt = announcer_->lastSpokenAtMs()) {
        ui_.setLastTime(TrainEngine::hhmm(*lastAt, offsetAt(*lastAt)));
        ui_.setLastParts(AnnouncementBuilder::transcript(announcer_->lastClips()));
        const std::optional<Silence> silence = announcer_->lastSilence();
        ui_.setLastSilence(
            silence ? std::optional<std::string>(std::string(rawValue(*silence))) : std::nullopt);
    }

    muteTask_->cancel();
    if (mutedUntil && muted) {
        const Ms left = saturatingSub(*mutedUntil, c_.clock.nowMs());
        muteTask_->start(left, [this] { syncVoiceState(); });
    }

    if (notify)
        emit stateChanged();
}

void AppModel::scheduleClock()
{
    const Ms now = c_.clock.nowMs();
    // Floor modulo, so that instants before 1970 also land on the next whole minute.
    const Ms intoMinute = ((now % minuteMs) + minuteMs) % minuteMs;
    clockTask_->start(minuteMs - intoMinute + clockLagMs, [this] {
        offsets_.clear();
        pushState();
        scheduleClock();
    });
}

void AppModel::scheduleDeadline()
{
    deadlineTask_->cancel();
    const std::optional<Ms> deadline = engine_.nextDeadline(c_.clock.nowMs());
    if (!deadline)
        return;
    const Ms left = saturatingSub(*deadline, c_.clock.nowMs());
    deadlineTask_->start(std::max(saturatingAdd(left, deadlineLagMs), deadlineFloorMs), [this] {
        for (const std::string& id : engine_.tick(c_.clock.nowMs()))
            writeLog("STALE: " + id);
        forgetGoneRuns();
        releaseMemoryIfShrunk();
        pushState();
        scheduleDeadline();
    });
}

} // namespace ferrovel
