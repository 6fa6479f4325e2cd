#include "core/FrameClock.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace ferrovel {

struct FrameClock::Shot
{
    bool armed = false;
    Ms due = 0; // on the base clock's monotonic scale
    std::uint64_t sequence = 0;
    std::function<void()> fire;
};

class FrameTimer final : public Timer
{
public:
    explicit FrameTimer(FrameClock& clock)
        : clock_(clock)
    {
        clock_.shots_.push_back(&shot_);
    }

    ~FrameTimer() override
    {
        auto& shots = clock_.shots_;
        shots.erase(std::remove(shots.begin(), shots.end(), &shot_), shots.end());
        if (clock_.firing_)
            clock_.removedWhileFiring_ = true;
        else if (shot_.armed)
            clock_.arm();
    }

    void start(Ms delayMs, std::function<void()> fire) override
    {
        shot_.armed = true;
        shot_.due = saturatingAdd(clock_.base_.monotonicMs(), std::max<Ms>(0, delayMs));
        shot_.sequence = ++clock_.sequence_;
        shot_.fire = std::move(fire);
        clock_.arm();
    }

    void cancel() override
    {
        const bool was = shot_.armed;
        shot_.armed = false;
        shot_.fire = nullptr;
        if (was)
            clock_.arm();
    }

    bool isActive() const override { return shot_.armed; }

private:
    FrameClock& clock_;
    FrameClock::Shot shot_;
};

FrameClock::FrameClock(Clock& base, Ms frameMs)
    : base_(base)
    , frameMs_(std::max<Ms>(1, frameMs))
    , wake_(base.makeTimer())
{
}

FrameClock::~FrameClock() = default;

std::unique_ptr<Timer> FrameClock::makeTimer()
{
    return std::make_unique<FrameTimer>(*this);
}

int FrameClock::pendingShots() const
{
    return static_cast<int>(
        std::count_if(shots_.begin(), shots_.end(), [](const Shot* s) { return s->armed; }));
}

// Arms the base timer for the earliest pending shot, but no sooner than a frame after the last wake-up;
// cancels it when nothing is pending. A wake-up already armed for an earlier instant stays: it finds
// nothing due and arms again, which is cheaper than re-arming the base timer on every start.
void FrameClock::arm()
{
    if (firing_)
        return; // the wake-up in progress arms once at its end
    const Shot* earliest = nullptr;
    for (const Shot* s : shots_) {
        if (s->armed && (!earliest || s->due < earliest->due))
            earliest = s;
    }
    if (!earliest) {
        wake_->cancel();
        return;
    }
    Ms at = earliest->due;
    if (woken_)
        at = std::max(at, saturatingAdd(lastWake_, frameMs_));
    if (wake_->isActive() && armedFor_ <= at)
        return;
    armedFor_ = at;
    wake_->start(saturatingSub(at, base_.monotonicMs()), [this] { onWake(); });
}

void FrameClock::onWake()
{
    ++wakeUps_;
    const Ms now = base_.monotonicMs();
    lastWake_ = now;
    woken_ = true;

    // The shots due now, as they stand at the wake-up: a shot started by one of them waits for a later frame.
    std::vector<std::pair<Shot*, std::uint64_t>> due;
    for (Shot* s : shots_) {
        if (s->armed && s->due <= now)
            due.emplace_back(s, s->sequence);
    }
    std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
        return a.first->due != b.first->due ? a.first->due < b.first->due : a.second < b.second;
    });

    firing_ = true;
    removedWhileFiring_ = false;
    for (std::size_t i = 0; i < due.size(); ++i) {
        if (removedWhileFiring_) {
            // A callback destroyed a timer: drop the shots that went with it before touching them.
            removedWhileFiring_ = false;
            const auto gone = [&](const auto& entry) {
                return std::find(shots_.begin(), shots_.end(), entry.first) == shots_.end();
            };
            due.erase(
                std::remove_if(due.begin() + static_cast<std::ptrdiff_t>(i), due.end(), gone), due.end());
            if (i >= due.size())
                break;
        }
        auto [shot, sequence] = due[i];
        // Cancelled or started again since the wake-up: not this shot any more.
        if (!shot->armed || shot->sequence != sequence)
            continue;
        shot->armed = false;
        auto fire = std::move(shot->fire);
        shot->fire = nullptr;
        if (fire)
            fire();
    }
    firing_ = false;
    arm();
}

} // namespace ferrovel
