/*
 * Moves a shown whole number toward its total in frame-sized steps, banking fractions between
 * calls.
 */
#include "hud/TickingCounter.h"

#include <algorithm>
#include <cmath>

void TickingCounter::Step(float dt) {
  if (shown_ == total_) {
    carry_ = 0;
    return;
  }
  if (!(dt > 0) || !std::isfinite(dt)) return;
  // The gap in double: totals far apart cannot overflow.
  const double gap = double(total_) - double(shown_);
  // The remaining gap sets the speed, so it slows while closing: with the defaults, 300 left gives
  // 500 per second, 6 left the floor of 20.
  const double speed = std::max(double(minPerSecond), std::abs(gap) / std::max(1e-3, double(catchUpSeconds)));
  carry_ += speed * dt;
  const double whole = std::floor(carry_);
  if (whole < 1) return;
  carry_ -= whole;
  if (whole >= std::abs(gap)) {
    shown_ = total_;
    carry_ = 0;
  } else {
    shown_ += gap > 0 ? int64_t(whole) : -int64_t(whole);
  }
}
