#pragma once

#include "core/Clock.h"

namespace ferrovel {

// The real clock: the system's wall clock, a clock that keeps counting while the machine sleeps, and
// one-shot timers on that same clock, delivered on the thread that created them (the main thread in the
// application). A minute clock armed before a suspend therefore fires on waking, not a minute later.
class QtClock final : public Clock
{
public:
    Ms nowMs() const override;
    Ms monotonicMs() const override;
    std::unique_ptr<Timer> makeTimer() override;
};

} // namespace ferrovel
