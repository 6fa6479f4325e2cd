#pragma once

#include "core/Clock.h"

#include <memory>
#include <vector>

namespace ferrovel::testing {

// A clock that moves only when a test says so. advance() fires every timer that falls due on the way, in
// order of due time (ties in the order they were armed), each with the clock set to its due time.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(Ms wallStartMs = 1'700'000'000'000, Ms monotonicStartMs = 1'000'000);
    ~ManualClock() override;

    Ms nowMs() const override { return wall_; }
    Ms monotonicMs() const override { return mono_; }
    std::unique_ptr<Timer> makeTimer() override;

    void advance(Ms ms);
    // Moves the wall clock alone, as when the user changes the time or the machine wakes from sleep.
    void jumpWall(Ms ms) { wall_ += ms; }
    void setWall(Ms wallMs) { wall_ = wallMs; }
    int pendingTimers() const;
    // Milliseconds until the earliest pending timer, or -1 when none is armed.
    Ms nextDueIn() const;

    struct Shot;

private:
    friend class ManualTimer;
    Ms wall_;
    Ms mono_;
    std::uint64_t sequence_ = 0;
    std::vector<Shot*> shots_;
};

} // namespace ferrovel::testing
