/*
 * Steps an opacity down while a stroke is drawn and back up after an idle wait.
 */
#include "hud/HintTimer.h"

#include <algorithm>
#include <cmath>

void HintTimer::Step(float dt, bool drawing) {
  if (!(dt > 0) || !std::isfinite(dt)) dt = 0;
  if (drawing) {
    wanted_ = false;
    idle_ = 0;
  } else if (!wanted_) {
    idle_ += dt;
    if (idle_ >= returnAfter) wanted_ = true;
  }
  // A fade time of zero crosses the whole range in one step.
  const float rate = fadeSeconds > 0 ? dt / fadeSeconds : 1;
  alpha_ = std::clamp(alpha_ + (wanted_ ? rate : -rate), 0.0f, 1.0f);
}
