/*
 * Keeps the floatOnTop preference in memory, read once at construction, and writes it back and
 * signals only when it actually changes.
 */
#include "shell/FloatOnTop.h"

#include "core/Preferences.h"

namespace ferrovel {

FloatOnTop::FloatOnTop(Preferences& preferences, QObject* parent)
    : QObject(parent)
    , preferences_(preferences)
    , on_(preferences.readBool(key))
{
}

void FloatOnTop::set(bool on)
{
    if (on == on_)
        return;
    on_ = on;
    preferences_.writeBool(key, on);
    emit changed(on);
}

} // namespace ferrovel
