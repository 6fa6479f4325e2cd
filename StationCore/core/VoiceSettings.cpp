/*
 * Loads the voice settings from the preferences store, taking each key's default when the key is
 * absent and holding volume and departedMinutes in range. It also decides whether a call should go
 * unspoken. A call whose kind is switched off comes first; otherwise quiet hours are checked
 * against a minute of the day, which is derived from an instant and a UTC offset.
 */
#include "core/VoiceSettings.h"

#include "core/Preferences.h"

#include <algorithm>
#include <cmath>

namespace ferrovel {

namespace {

constexpr Ms minuteMs = 60'000;
constexpr Ms dayMs = 24 * 60 * minuteMs;

// A present key is read through the store; only an absent one gives the fallback, which is the
// field's default.
bool readBool(const Preferences& store, const char* key, bool fallback)
{
    return store.contains(key) ? store.readBool(key) : fallback;
}

std::int64_t readInteger(const Preferences& store, const char* key, std::int64_t fallback)
{
    return store.contains(key) ? store.readInteger(key) : fallback;
}

} // namespace

VoiceSettings VoiceSettings::load(const Preferences& store)
{
    VoiceSettings s;
    // Out-of-range values are clamped, so 1.5 reads as 1.0 and -0.2 reads as 0.0.
    if (store.contains(Key::volume)) {
        const double v = store.readDouble(Key::volume);
        // NaN fails both comparisons and so lands on 0.
        s.volume = v > 1.0 ? 1.0 : (v >= 0.0 ? v : 0.0);
    }
    s.speakWait = readBool(store, Key::speakWait, s.speakWait);
    s.speakCancelled = readBool(store, Key::speakCancelled, s.speakCancelled);
    s.speakDeparted = readBool(store, Key::speakDeparted, s.speakDeparted);
    // Zero or a negative count of minutes becomes 1; anything above a year becomes
    // maxDepartedMinutes.
    s.departedMinutes = std::clamp(
        readInteger(store, Key::departedMinutes, s.departedMinutes), std::int64_t {1}, maxDepartedMinutes);
    s.quietHours = readBool(store, Key::quietHours, s.quietHours);
    s.quietStart = readInteger(store, Key::quietStart, s.quietStart);
    s.quietEnd = readInteger(store, Key::quietEnd, s.quietEnd);
    s.notifyWhenMicBusy = readBool(store, Key::notifyWhenMicBusy, s.notifyWhenMicBusy);
    return s;
}

Ms VoiceSettings::departedSpeakMs() const
{
    // With the default of 2 minutes this gives 120,000 ms, the same as
    // TrainEngine::defaultDepartedSpeakMs.
    return saturatingMul(std::min(departedMinutes, maxDepartedMinutes), minuteMs);
}

bool VoiceSettings::isQuiet(std::int64_t m) const
{
    // With the defaults 1320 (22:00) to 480 (08:00), start is after end, so the period wraps
    // midnight. Minute 1400 and minute 300 are quiet; minute 600 is not.
    if (!quietHours || quietStart == quietEnd)
        return false;
    if (quietStart < quietEnd)
        return quietStart <= m && m < quietEnd;
    return m >= quietStart || m < quietEnd;
}

std::optional<Silence> VoiceSettings::silence(const Candidate& candidate, std::int64_t minuteOfDay) const
{
    // An outcome not named in the switch keeps speak at true. The quiet-hours check runs only
    // after the kind's switch has allowed the call.
    bool speak = true;
    switch (candidate.outcome) {
    case Outcome::departed:
        speak = speakDeparted;
        break;
    case Outcome::cancelled:
        speak = speakCancelled;
        break;
    case Outcome::wait:
        speak = speakWait;
        break;
    }
    if (!speak)
        return Silence::turnedOff;
    if (isQuiet(minuteOfDay))
        return Silence::quietHours;
    return std::nullopt;
}

std::int64_t VoiceSettings::minuteOfDay(Ms instantMs, std::int64_t utcOffsetSeconds)
{
    // Offsets are bounded by a day in every real zone; reduce first so the sum cannot overflow.
    const Ms offsetMs = (utcOffsetSeconds % (24 * 60 * 60)) * 1000;
    // The remainder can be negative before and after the offset is added; the correction below
    // brings it into 0 to dayMs. For example, instant 0 with offset -3600 gives -3,600,000, then
    // 82,800,000, which is minute 1380 (23:00).
    Ms local = (instantMs % dayMs) + offsetMs;
    local %= dayMs;
    if (local < 0)
        local += dayMs;
    return local / minuteMs;
}

} // namespace ferrovel
