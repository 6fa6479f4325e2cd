#pragma once

#include "core/Candidate.h"
#include "core/Silence.h"
#include "core/Time.h"

#include <array>
#include <cstdint>
#include <optional>

namespace ferrovel {

class Preferences;

// The user's voice settings. Pure data: the application loads them afresh from the preferences store
// whenever it needs them, so a change in the settings window counts from the next event on.
struct VoiceSettings
{
    // The preference key of each field; the settings window writes the same keys.
    struct Key
    {
        static constexpr const char* volume = "voice.volume";
        static constexpr const char* speakWait = "voice.speakWait";
        static constexpr const char* speakCancelled = "voice.speakCancelled";
        static constexpr const char* speakDeparted = "voice.speakDeparted";
        static constexpr const char* departedMinutes = "voice.departedMinutes";
        static constexpr const char* quietHours = "voice.quietHours";
        static constexpr const char* quietStart = "voice.quietStart";
        static constexpr const char* quietEnd = "voice.quietEnd";
        static constexpr const char* notifyWhenMicBusy = "voice.notifyWhenMicBusy";
    };

    // What the settings window offers for departedMinutes, in this order.
    static constexpr std::array<std::int64_t, 4> departedChoices {1, 2, 5, 10};

    // A hand-edited departedMinutes is held to this many minutes (a year). Longer is indistinguishable from
    // "never" for a job, and it keeps departedSpeakMs, and any time stamp plus it, far inside 64 bits.
    static constexpr std::int64_t maxDepartedMinutes = 365 * 24 * 60;

    double volume = 1.0;
    bool speakWait = true;
    bool speakCancelled = true;
    bool speakDeparted = true;
    std::int64_t departedMinutes = 2;
    bool quietHours = false;
    std::int64_t quietStart = 22 * 60;
    std::int64_t quietEnd = 8 * 60;
    bool notifyWhenMicBusy = true;

    // Reads the nine keys; an absent key gives its default, a present one is taken (and held in range).
    static VoiceSettings load(const Preferences& store);

    // How long a job must have run before its departure is called. Never overflows, even for a record
    // built by hand with a huge departedMinutes: the minutes are capped at maxDepartedMinutes first.
    Ms departedSpeakMs() const;

    // Whether the minute of the day (0 = midnight … 1439) lies in quiet hours. A period whose start is
    // after its end runs over midnight; start equal to end is an empty period.
    bool isQuiet(std::int64_t minuteOfDay) const;

    // The settings' reason for not speaking a call: a switched-off kind wins over quiet hours.
    std::optional<Silence> silence(const Candidate& candidate, std::int64_t minuteOfDay) const;

    // The minute of the day of an instant, for a zone that is utcOffsetSeconds ahead of UTC at that
    // instant (the caller asks its calendar for the offset, daylight saving included).
    static std::int64_t minuteOfDay(Ms instantMs, std::int64_t utcOffsetSeconds);

    bool operator==(const VoiceSettings&) const = default;
};

} // namespace ferrovel
