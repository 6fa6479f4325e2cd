#pragma once

#include "core/Clock.h"

namespace ferrovel {

class FrameClock;

// The clock the animated widgets use unless a test hands them another: one frame source for the whole
// process, on the real clock. Every timer it hands out shares one underlying timer, armed only while some
// animation waits for a frame.
Clock& uiClock();

// The same clock, for the few that ask how often it wakes.
FrameClock& uiFrameClock();

} // namespace ferrovel
