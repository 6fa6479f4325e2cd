#pragma once

#include "core/Time.h"

namespace ferrovel {

// A value pulled towards its target like an underdamped spring, described by its response (the period
// of the undamped oscillation) and its damping fraction. Evaluated in closed form from the time alone, so
// any instant can be drawn; retargeting keeps the current position and velocity, so motion stays smooth.
class Spring
{
public:
    Spring(double responseMs, double dampingFraction, double value = 0.0);

    void retarget(double target, Ms now);
    // Puts the value at rest on target at once.
    void jump(double target);

    double target() const { return target_; }
    double value(Ms now) const;
    double velocityPerMs(Ms now) const;
    // True once the remaining motion is below a thousandth of a unit.
    bool settled(Ms now) const;

private:
    double omega_; // undamped angular frequency, per millisecond
    double beta_; // decay rate, per millisecond
    double omegaD_; // damped angular frequency, per millisecond
    double target_;
    double a_ = 0.0; // offset from target at t0
    double b_ = 0.0; // sine coefficient from the initial velocity
    Ms t0_ = 0;
};

} // namespace ferrovel
