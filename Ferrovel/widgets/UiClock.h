#pragma once

#include "core/Clock.h"

namespace ferrovel {

// The clock the animated widgets use unless a test hands them another: the real one.
Clock& uiClock();

} // namespace ferrovel
