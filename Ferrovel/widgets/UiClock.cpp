/*
 * Lazily builds one frame clock over a Qt clock on first use; both accessors return that object.
 */
#include "widgets/UiClock.h"

#include "core/FrameClock.h"
#include "platform/QtClock.h"

namespace ferrovel {

FrameClock& uiFrameClock()
{
    static QtClock base;
    static FrameClock frames(base);
    return frames;
}

Clock& uiClock()
{
    return uiFrameClock();
}

} // namespace ferrovel
