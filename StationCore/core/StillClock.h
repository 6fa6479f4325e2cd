#pragma once

#include "core/Clock.h"

namespace ferrovel {

// A clock that moves only when its owner sets `now`, and whose timers never fire: for pictures of one
// moment and for benchmarks that only read the time.
class StillClock final : public Clock
{
public:
    Ms nowMs() const override { return now; }
    Ms monotonicMs() const override { return now; }
    std::unique_ptr<Timer> makeTimer() override { return std::make_unique<NoTimer>(); }
    Ms now = 1'000'000;

private:
    class NoTimer final : public Timer
    {
    public:
        void start(Ms, std::function<void()>) override { active_ = true; }
        void cancel() override { active_ = false; }
        bool isActive() const override { return active_; }

    private:
        bool active_ = false;
    };
};

} // namespace ferrovel
