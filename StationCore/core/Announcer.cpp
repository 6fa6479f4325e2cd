/*
 * Submitted calls go to the planner, which sets when a one-shot timer flushes the open batch.
 * announce turns the relevant calls into a script and either records it as silent or plays it.
 * Playback outcomes come back through heard, which uses the record serial to change only the
 * still-current call and keeps the sound-missing flag in step. Outcomes that arrive after the
 * announcer is destroyed are dropped.
 */
#include "core/Announcer.h"

#include "core/AnnouncementBuilder.h"

#include <algorithm>

namespace ferrovel {
namespace {

std::string_view outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::departed:
        return "departed";
    case Outcome::cancelled:
        return "cancelled";
    case Outcome::wait:
        return "wait";
    }
    return "wait";
}

std::string lowerSilenceText(Silence silence)
{
    std::string text(rawValue(silence));
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        // Lowercases ASCII letters only, byte by byte, with no locale involved.
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    });
    return text;
}

std::string joined(const std::vector<std::string>& clips)
{
    std::string out;
    for (const auto& clip : clips) {
        if (!out.empty())
            out += ' ';
        out += clip;
    }
    return out;
}

} // namespace

Announcer::Announcer(
    ScriptPlayer& player, std::function<bool()> micInUse, Clock& clock, Relevance relevant, LogSink& log)
    : player_(player)
    , micInUse_(std::move(micInUse))
    , clock_(clock)
    , relevant_(std::move(relevant))
    , log_(log)
{
}

// The flush timer dies with the announcer, so it never fires into a destroyed one.
Announcer::~Announcer() = default;

void Announcer::submit(const Candidate& candidate)
{
    const Ms now = clock_.nowMs();
    const AnnouncementPlanner::Decision decision = planner_.submit(candidate, now);
    // Clamped at zero, so a due time already past arms the timer for an immediate flush and logs
    // +0ms.
    const Ms left = std::max<Ms>(0, saturatingSub(decision.until, now));
    log_.write("held: " + std::string(outcomeName(candidate.outcome)) + " P"
        + (candidate.platform ? std::to_string(*candidate.platform) : std::string("-")) + " until +"
        + std::to_string(left) + "ms");
    if (!decision.startTimer)
        return;
    // The timer is made once and started again for each batch that opens.
    if (!flushTask_)
        flushTask_ = clock_.makeTimer();
    // The timer belongs to this object and dies with it, which is all the weak hold needs.
    flushTask_->start(left, [this] { flush(); });
}

void Announcer::flush()
{
    const std::vector<Candidate> batch = planner_.flush(
        clock_.nowMs(), relevant_ ? relevant_ : [](const Candidate&) { return true; });
    if (!batch.empty())
        announce(batch);
}

void Announcer::announce(const std::vector<Candidate>& batch)
{
    std::vector<std::string> script = AnnouncementBuilder::plan(batch);
    std::optional<Silence> silence;
    // The user's mute is checked before the microphone, so a muted voice is logged as muted even
    // while the microphone is in use.
    if (isUserMuted())
        silence = Silence::muted;
    else if (micInUse_ && micInUse_())
        silence = Silence::micInUse;

    if (silence) {
        // A batch nobody heard does not hold the next one back for a whole window.
        planner_.unspend();
        log_.write("SILENT (" + lowerSilenceText(*silence) + "): " + joined(script));
        record(batch, script, silence);
        return;
    }
    // Without a sound server the call is still tried, so that a server that came back is heard at once;
    // until then the call says it was not heard.
    if (soundMissing_) {
        planner_.unspend();
        log_.write("SILENT (" + lowerSilenceText(Silence::noSound) + "): " + joined(script));
        record(batch, script, Silence::noSound);
    } else {
        log_.write("SPEAK: " + joined(script));
        record(batch, script, std::nullopt);
    }
    // record has just advanced records_, so this passes the serial of this call; its outcome
    // counts only if nothing else is recorded before it arrives.
    play(script, records_);
}

void Announcer::play(
    const std::vector<std::string>& clips, std::optional<std::uint64_t> record, ScriptPlayer::Done heard)
{
    player_.play(clips,
        [this, alive = std::weak_ptr<int>(alive_), record, heard = std::move(heard)](PlayOutcome outcome) {
            if (alive.expired())
                return;
            this->heard(outcome, record);
            if (heard)
                heard(outcome);
        });
}

void Announcer::heard(PlayOutcome outcome, std::optional<std::uint64_t> record)
{
    if (outcome == PlayOutcome::nothing)
        return; // missing clips say nothing about the sound server
    // An outcome is current only when no call was recorded after the one it played; replays and
    // tests pass no serial, so they are never current.
    const bool current = record && *record == records_;
    if (outcome == PlayOutcome::played) {
        // A heard playback clears only a noSound silence.
        if (current && lastSilence_ == Silence::noSound)
            lastSilence_.reset();
        soundMissing_ = false;
    } else {
        // Only a call not already silent turns into noSound, and its window is given back because
        // nobody heard it.
        if (current && !lastSilence_) {
            lastSilence_ = Silence::noSound;
            planner_.unspend();
            log_.write("SILENT (" + lowerSilenceText(Silence::noSound) + "): " + joined(lastClips_));
        }
        soundMissing_ = true;
    }
    if (onChange)
        onChange();
}

void Announcer::setSoundMissing(bool missing)
{
    if (soundMissing_ == missing)
        return;
    soundMissing_ = missing;
    if (onChange)
        onChange();
}

void Announcer::setSoundServerUp(bool up)
{
    setSoundMissing(!up);
}

void Announcer::announceSilently(const Candidate& candidate)
{
    std::vector<std::string> script = AnnouncementBuilder::plan({candidate});
    // The planner is not touched, so a silent call neither waits for a window nor starts one.
    const Silence silence = candidate.silence.value_or(Silence::quickFail);
    log_.write("SILENT (" + lowerSilenceText(silence) + "): " + joined(script));
    record({candidate}, std::move(script), silence);
}

void Announcer::record(
    const std::vector<Candidate>& batch, std::vector<std::string> clips, std::optional<Silence> silence)
{
    lastClips_ = std::move(clips);
    lastSpokenAtMs_ = clock_.nowMs();
    lastSilence_ = silence;
    // The serial advances on every record, spoken or silent, which is what makes older playback
    // outcomes stale.
    ++records_;
    if (onSpoken)
        onSpoken(batch);
    if (onChange)
        onChange();
}

void Announcer::mute(Ms forMs)
{
    mutedUntilMs_ = saturatingAdd(clock_.nowMs(), forMs);
    // The log rounds down to whole minutes, so 90 seconds reads as 1 min.
    log_.write("voice muted by user for " + std::to_string(forMs / 60'000) + " min");
    if (onChange)
        onChange();
}

void Announcer::unmute()
{
    mutedUntilMs_.reset();
    log_.write("voice unmuted by user");
    if (onChange)
        onChange();
}

bool Announcer::isUserMuted() const
{
    // No mute means not muted, even on a wall clock that reads before the epoch.
    return mutedUntilMs_ && clock_.nowMs() < *mutedUntilMs_;
}

void Announcer::replay()
{
    if (lastClips_.empty())
        return;
    log_.write("REPLAY: " + joined(lastClips_));
    // No serial is passed, so the outcome can update soundMissing_ but never the last call's
    // silence.
    play(lastClips_, std::nullopt);
}

void Announcer::playTest(ScriptPlayer::Done heard)
{
    log_.write("TEST VOICE");
    play(testScript, std::nullopt, std::move(heard));
}

} // namespace ferrovel
