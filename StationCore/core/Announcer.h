#pragma once

#include "core/AnnouncementPlanner.h"
#include "core/Candidate.h"
#include "core/Clock.h"
#include "core/LogSink.h"
#include "core/ScriptPlayer.h"
#include "core/Silence.h"
#include "core/Time.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ferrovel {

// The station voice's one entry point. Calls to speak are batched and paced by the planner; when a batch
// is due the announcer decides then and there whether the voice may speak (the user's mute, then the
// microphone), plays the script or holds it, remembers it for the display and tells the application.
// Main thread only.
class Announcer
{
public:
    using Relevance = std::function<bool(const Candidate&)>;

    // clock gives the wall time that stamps decisions and the timer that flushes a batch.
    Announcer(
        ScriptPlayer& player, std::function<bool()> micInUse, Clock& clock, Relevance relevant, LogSink& log);
    ~Announcer();
    Announcer(const Announcer&) = delete;
    Announcer& operator=(const Announcer&) = delete;

    // Called with the batch once a script is decided, spoken or held.
    std::function<void(const std::vector<Candidate>&)> onSpoken;
    // Called whenever what the display shows about the voice may have changed.
    std::function<void()> onChange;

    void submit(const Candidate& candidate);
    // Records a call that will not be spoken; its silence (quick fail when it has none) says why.
    void announceSilently(const Candidate& candidate);
    void mute(Ms forMs);
    void unmute();
    bool isUserMuted() const;
    // Plays the last script again, whatever the mute, the microphone and the pacing say.
    void replay();
    // Plays the test script; heard, when given, learns how it went.
    void playTest(ScriptPlayer::Done heard = {});

    // True while the voice cannot be heard because no sound server plays it: since a playback failed for
    // that reason, or the server was found gone, until a playback is heard or the server is back.
    bool soundMissing() const { return soundMissing_; }
    // What a watch on the sound server found; a change is shown like any other change of the voice.
    void setSoundServerUp(bool up);

    const std::vector<std::string>& lastClips() const { return lastClips_; }
    std::optional<Ms> lastSpokenAtMs() const { return lastSpokenAtMs_; }
    std::optional<Silence> lastSilence() const { return lastSilence_; }
    std::optional<Ms> mutedUntilMs() const { return mutedUntilMs_; }
    const AnnouncementPlanner& planner() const { return planner_; }

    static inline const std::vector<std::string> testScript {"chime-2", "agent-1"};

private:
    void flush();
    void announce(const std::vector<Candidate>& batch);
    void record(
        const std::vector<Candidate>& batch, std::vector<std::string> clips, std::optional<Silence> silence);
    // Plays a script and takes its outcome into account; record is the serial of the call it speaks, if
    // any, whose ticker line follows the outcome.
    void play(const std::vector<std::string>& clips, std::optional<std::uint64_t> record,
        ScriptPlayer::Done heard = {});
    void heard(PlayOutcome outcome, std::optional<std::uint64_t> record);
    void setSoundMissing(bool missing);

    AnnouncementPlanner planner_;
    std::unique_ptr<Timer> flushTask_;
    ScriptPlayer& player_;
    std::function<bool()> micInUse_;
    Clock& clock_;
    Relevance relevant_;
    LogSink& log_;
    std::vector<std::string> lastClips_;
    std::optional<Ms> lastSpokenAtMs_;
    std::optional<Silence> lastSilence_;
    std::optional<Ms> mutedUntilMs_;
    bool soundMissing_ = false;
    // Counts the calls recorded, so that a late playback outcome changes only the call it belongs to.
    std::uint64_t records_ = 0;
    // Playback outcomes arrive later; they are dropped once the announcer is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace ferrovel
