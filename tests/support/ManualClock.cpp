/*
 * Each ManualTimer adds its Shot to the clock's shots_ list when built and removes it when
 * destroyed, so the clock scans only live timers. start stamps a due time and a rising sequence
 * number. advance then fires the earliest armed shot within reach, one at a time, and finally
 * lands on the target.
 */
#include "ManualClock.h"

#include <algorithm>
#include <functional>

namespace ferrovel::testing {

struct ManualClock::Shot
{
    bool armed = false;
    Ms dueMono = 0;
    std::uint64_t sequence = 0;
    std::function<void()> fire;
};

class ManualTimer final : public Timer
{
public:
    explicit ManualTimer(ManualClock* clock)
        : clock_(clock)
    {
        clock_->shots_.push_back(&shot_);
    }
    ~ManualTimer() override
    {
        if (clock_) {
            auto& shots = clock_->shots_;
            shots.erase(std::remove(shots.begin(), shots.end(), &shot_), shots.end());
        }
    }
    void start(Ms delayMs, std::function<void()> fire) override
    {
        shot_.armed = true;
        // A negative delay is clamped to zero, so the shot is due at once and fires on the next
        // advance, even advance(0).
        shot_.dueMono = clock_->mono_ + std::max<Ms>(0, delayMs);
        shot_.sequence = ++clock_->sequence_;
        shot_.fire = std::move(fire);
    }
    void cancel() override
    {
        shot_.armed = false;
        shot_.fire = nullptr;
    }
    bool isActive() const override { return shot_.armed; }

    ManualClock* clock_;
    ManualClock::Shot shot_;
};

ManualClock::ManualClock(Ms wallStartMs, Ms monotonicStartMs)
    : wall_(wallStartMs)
    , mono_(monotonicStartMs)
{
}

ManualClock::~ManualClock() = default;

std::unique_ptr<Timer> ManualClock::makeTimer()
{
    return std::make_unique<ManualTimer>(this);
}

void ManualClock::advance(Ms ms)
{
    const Ms target = mono_ + std::max<Ms>(0, ms);
    for (;;) {
        Shot* next = nullptr;
        for (Shot* s : shots_) {
            if (s->armed && s->dueMono <= target
                && (!next || s->dueMono < next->dueMono
                    || (s->dueMono == next->dueMono && s->sequence < next->sequence)))
                next = s;
        }
        if (!next)
            break;
        // Wall time moves by the same step as monotonic time, so an earlier jumpWall offset is
        // kept.
        wall_ += next->dueMono - mono_;
        mono_ = next->dueMono;
        next->armed = false;
        // The shot is disarmed and its callback moved out before it runs. The callback may
        // therefore re-arm this timer or arm others, and the rescan fires them too if they fall
        // due by the target.
        auto fire = std::move(next->fire);
        next->fire = nullptr;
        if (fire)
            fire();
    }
    wall_ += target - mono_;
    mono_ = target;
}

int ManualClock::pendingTimers() const
{
    return static_cast<int>(std::count_if(shots_.begin(), shots_.end(), [](Shot* s) { return s->armed; }));
}

Ms ManualClock::nextDueIn() const
{
    Ms best = -1;
    for (Shot* s : shots_) {
        if (s->armed && (best < 0 || s->dueMono - mono_ < best))
            best = s->dueMono - mono_;
    }
    return best;
}

} // namespace ferrovel::testing
