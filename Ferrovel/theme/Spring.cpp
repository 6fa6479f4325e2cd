/*
 * Holds a damped oscillation in closed form: value = target + e^(−βt)·(a·cos ωd·t + b·sin ωd·t),
 * with t counted from t0_. The constructor derives the rates, and retarget refits a and b to the
 * current value and velocity. value, velocityPerMs and settled can then be evaluated at any time.
 */
#include "theme/Spring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ferrovel {

Spring::Spring(double responseMs, double dampingFraction, double value)
    : target_(value)
{
    // Damping stays below 1 so omegaD_ stays positive, since retarget divides by it; the response
    // is at least 1 ms. With 250 and 0.8: ω ≈ 0.0251, β ≈ 0.0201, ωd ≈ 0.0151 per ms.
    const double zeta = std::clamp(dampingFraction, 0.0, 0.999);
    omega_ = 2.0 * std::numbers::pi / std::max(1.0, responseMs);
    beta_ = zeta * omega_;
    omegaD_ = omega_ * std::sqrt(1.0 - zeta * zeta);
}

void Spring::retarget(double target, Ms now)
{
    const double x = value(now);
    const double v = velocityPerMs(now);
    target_ = target;
    t0_ = now;
    a_ = x - target;
    // The derivative at t = 0 is −β·a + ωd·b; solving it for b keeps the velocity continuous.
    b_ = (v + beta_ * a_) / omegaD_;
}

void Spring::jump(double target)
{
    target_ = target;
    a_ = 0.0;
    b_ = 0.0;
}

double Spring::value(Ms now) const
{
    // a = b = 0 means at rest, so the target is returned exactly.
    if (a_ == 0.0 && b_ == 0.0)
        return target_;
    // Times before t0_ count as 0.
    const double t = static_cast<double>(std::max<Ms>(0, now - t0_));
    return target_ + std::exp(-beta_ * t) * (a_ * std::cos(omegaD_ * t) + b_ * std::sin(omegaD_ * t));
}

double Spring::velocityPerMs(Ms now) const
{
    if (a_ == 0.0 && b_ == 0.0)
        return 0.0;
    const double t = static_cast<double>(std::max<Ms>(0, now - t0_));
    const double c = std::cos(omegaD_ * t);
    const double s = std::sin(omegaD_ * t);
    return std::exp(-beta_ * t) * ((b_ * omegaD_ - beta_ * a_) * c - (a_ * omegaD_ + beta_ * b_) * s);
}

bool Spring::settled(Ms now) const
{
    const double t = static_cast<double>(std::max<Ms>(0, now - t0_));
    // Example: from rest, 0 to 1 gives a = −1 and b ≈ −1.33, so it settles after ln(2333)/0.0201 ≈
    // 386 ms.
    return std::exp(-beta_ * t) * (std::abs(a_) + std::abs(b_)) < 1e-3;
}

} // namespace ferrovel
