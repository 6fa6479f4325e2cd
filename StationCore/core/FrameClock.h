#pragma once

#include "core/Clock.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ferrovel {

// Many timers on one. Every timer it hands out is a shot in one list, and a single timer of the base
// clock is armed for the earliest pending shot, so hundreds of animated widgets hold one descriptor
// between them and the process wakes at most once a frame. With nothing pending the base timer is
// cancelled and nothing wakes at all. Shots that fall due within one frame of the last wake-up wait for
// the next frame and fire together, in order of due time (ties in the order they were started).
//
// Animations need no sleep-proof timing, only few wake-ups; timers that must count through a suspend
// belong on the base clock itself. Main thread only; its timers must not outlive it.
class FrameClock final : public Clock
{
public:
    // 60 wake-ups a second at most: a switch's spring stays smooth, and a tile asks for 30 frames at most
    // on its own.
    static constexpr Ms defaultFrameMs = 16;

    explicit FrameClock(Clock& base, Ms frameMs = defaultFrameMs);
    ~FrameClock() override;
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;

    Ms nowMs() const override { return base_.nowMs(); }
    Ms monotonicMs() const override { return base_.monotonicMs(); }
    std::unique_ptr<Timer> makeTimer() override;

    // Shots started and neither fired nor cancelled.
    int pendingShots() const;
    // Whether the base timer is armed, that is whether the process will wake for a frame.
    bool isArmed() const { return wake_->isActive(); }
    // Times the base timer has fired.
    std::uint64_t wakeUps() const { return wakeUps_; }
    Ms frameMs() const { return frameMs_; }

    struct Shot;

private:
    friend class FrameTimer;
    void arm();
    void onWake();

    Clock& base_;
    Ms frameMs_;
    std::unique_ptr<Timer> wake_;
    std::vector<Shot*> shots_;
    std::uint64_t sequence_ = 0;
    std::uint64_t wakeUps_ = 0;
    // The base instant the armed wake-up is for, and the last one that happened.
    Ms armedFor_ = 0;
    Ms lastWake_ = 0;
    bool woken_ = false;
    bool firing_ = false;
    // Set when a timer goes away while shots are being fired, so the rest of the frame's list is checked.
    bool removedWhileFiring_ = false;
};

} // namespace ferrovel
