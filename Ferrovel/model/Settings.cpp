/*
 * Holds the user's settings in memory and writes each change through to the preferences store.
 * Each setter goes through one of the assign overloads, which compares, stores and writes, and
 * then emits the matching signal only when the value really changed. The store is written before
 * the signal fires, so a listener that reads the store sees the new value.
 */
#include "model/Settings.h"

#include "core/Preferences.h"

namespace ferrovel {

namespace {

using Key = VoiceSettings::Key;

// Sets field to value and writes it; false (and nothing written) when it already held it.
bool assign(double& field, double value, Preferences& store, const char* key)
{
    // Doubles compare exactly here, so a value that differs only in its last bit still counts as a
    // change and is written.
    if (field == value)
        return false;
    // The field is set before the store is written, so it already holds the new value whether or
    // not the write succeeds.
    field = value;
    store.writeDouble(key, value);
    return true;
}

bool assign(bool& field, bool value, Preferences& store, const char* key)
{
    if (field == value)
        return false;
    field = value;
    store.writeBool(key, value);
    return true;
}

bool assign(std::int64_t& field, std::int64_t value, Preferences& store, const char* key)
{
    if (field == value)
        return false;
    field = value;
    store.writeInteger(key, value);
    return true;
}

} // namespace

// Starting values come from the store as they are and are not written back. Only a later setter
// call with a different value writes a key.
Settings::Settings(Preferences& store, QObject* parent)
    : QObject(parent)
    , store_(store)
    , voice_(VoiceSettings::load(store))
    , floatOnTop_(store.readBool(floatOnTopKey))
{
}

void Settings::setVolume(double value)
{
    if (assign(voice_.volume, value, store_, Key::volume))
        emit volumeChanged(value);
}

void Settings::setSpeakWait(bool on)
{
    if (assign(voice_.speakWait, on, store_, Key::speakWait))
        emit speakWaitChanged(on);
}

void Settings::setSpeakCancelled(bool on)
{
    if (assign(voice_.speakCancelled, on, store_, Key::speakCancelled))
        emit speakCancelledChanged(on);
}

void Settings::setSpeakDeparted(bool on)
{
    if (assign(voice_.speakDeparted, on, store_, Key::speakDeparted))
        emit speakDepartedChanged(on);
}

void Settings::setDepartedMinutes(std::int64_t minutes)
{
    if (assign(voice_.departedMinutes, minutes, store_, Key::departedMinutes))
        emit departedMinutesChanged(minutes);
}

void Settings::setQuietHours(bool on)
{
    if (assign(voice_.quietHours, on, store_, Key::quietHours))
        emit quietHoursChanged(on);
}

void Settings::setQuietStart(std::int64_t minute)
{
    if (assign(voice_.quietStart, minute, store_, Key::quietStart))
        emit quietStartChanged(minute);
}

void Settings::setQuietEnd(std::int64_t minute)
{
    if (assign(voice_.quietEnd, minute, store_, Key::quietEnd))
        emit quietEndChanged(minute);
}

void Settings::setNotifyWhenMicBusy(bool on)
{
    if (assign(voice_.notifyWhenMicBusy, on, store_, Key::notifyWhenMicBusy))
        emit notifyWhenMicBusyChanged(on);
}

// floatOnTop is kept apart from the VoiceSettings fields but follows the same compare, write and
// signal path under its own key.
void Settings::setFloatOnTop(bool on)
{
    if (assign(floatOnTop_, on, store_, floatOnTopKey))
        emit floatOnTopChanged(on);
}

} // namespace ferrovel
