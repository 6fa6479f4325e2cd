#pragma once

#include "core/Clock.h"

namespace ferrovel {

// The real clock: the system's wall clock, a steady clock, and QTimer-based one-shot timers that run on
// the thread that created them (the main thread in the application).
class QtClock final : public Clock
{
public:
    Ms nowMs() const override;
    Ms monotonicMs() const override;
    std::unique_ptr<Timer> makeTimer() override;
};

} // namespace ferrovel
