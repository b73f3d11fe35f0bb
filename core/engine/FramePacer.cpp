#include "core/engine/FramePacer.h"

#include <cmath>

FramePacer::FramePacer(double fps) : period_(fps > 0 && std::isfinite(fps) ? 1 / fps : 0) {}

double FramePacer::SleepBeforeNext(double now, bool vsync) {
  if (!(period_ > 0)) return 0;
  if (vsync && !selfPaced_) {
    if (last_ >= 0) {
      double& slot = intervals_[counted_ % kFastFrames];
      if (counted_ >= kFastFrames) sum_ -= slot;
      slot = now - last_;
      sum_ += slot;
      ++counted_;
    }
    last_ = now;
    selfPaced_ = counted_ >= kFastFrames && sum_ < kFastFrames * kFastShare * period_;
    if (!selfPaced_) return 0;
  }
  if (next_ < 0) {
    next_ = now;  // the next frame begins now and opens the schedule
    return 0;
  }
  next_ += period_;
  if (next_ >= now) return next_ - now;
  // Late: the next frame begins at once, and the schedule starts over when
  // it has fallen more than a whole period behind.
  if (now - next_ > period_) next_ = now;
  return 0;
}

void FramePacer::Restart() {
  last_ = -1;
  next_ = -1;
  counted_ = 0;
  sum_ = 0;
}
