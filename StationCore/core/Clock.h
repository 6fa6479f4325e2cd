#pragma once

#include "core/Time.h"

#include <functional>
#include <memory>

namespace ferrovel {

// A one-shot timer on the main thread. Starting it again replaces the pending shot; a cancelled or
// destroyed timer never fires.
class Timer
{
public:
    virtual ~Timer() = default;
    virtual void start(Ms delayMs, std::function<void()> fire) = 0;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

// The clock-and-timer seam: wall time for stamping, monotonic time for intervals, and timers. The
// application uses the real one; tests drive a manual one by hand, so a minute passes in microseconds.
class Clock
{
public:
    virtual ~Clock() = default;
    // Wall-clock milliseconds since the Unix epoch (seconds × 1000, truncated).
    virtual Ms nowMs() const = 0;
    // Milliseconds on a clock that never jumps; only differences mean anything.
    virtual Ms monotonicMs() const = 0;
    virtual std::unique_ptr<Timer> makeTimer() = 0;
};

} // namespace ferrovel
