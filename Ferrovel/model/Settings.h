#pragma once

#include "core/VoiceSettings.h"

#include <QObject>

#include <cstdint>

namespace ferrovel {

class Preferences;

// The user's settings as typed values, each with its own change signal, read once from the store and
// written back on every change (keys and defaults are VoiceSettings' and "floatOnTop"). Views change a
// setting here and follow its signal instead of writing keys; the store it writes to decides when the
// file hears of it (the application's buffers the writes). A setter that changes nothing is silent.
// Main thread.
class Settings final : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* floatOnTopKey = "floatOnTop";

    explicit Settings(Preferences& store, QObject* parent = nullptr);

    const VoiceSettings& voice() const { return voice_; }
    double volume() const { return voice_.volume; }
    bool floatOnTop() const { return floatOnTop_; }

    void setVolume(double value);
    void setSpeakWait(bool on);
    void setSpeakCancelled(bool on);
    void setSpeakDeparted(bool on);
    void setDepartedMinutes(std::int64_t minutes);
    void setQuietHours(bool on);
    // Minutes after midnight.
    void setQuietStart(std::int64_t minute);
    void setQuietEnd(std::int64_t minute);
    void setNotifyWhenMicBusy(bool on);
    void setFloatOnTop(bool on);

signals:
    void volumeChanged(double value);
    void speakWaitChanged(bool on);
    void speakCancelledChanged(bool on);
    void speakDepartedChanged(bool on);
    void departedMinutesChanged(std::int64_t minutes);
    void quietHoursChanged(bool on);
    void quietStartChanged(std::int64_t minute);
    void quietEndChanged(std::int64_t minute);
    void notifyWhenMicBusyChanged(bool on);
    void floatOnTopChanged(bool on);

private:
    Preferences& store_;
    VoiceSettings voice_;
    bool floatOnTop_ = false;
};

} // namespace ferrovel
