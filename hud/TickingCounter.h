#pragma once
// A shown number that counts up (or down) to its total instead of jumping:
// it moves at least `minPerSecond` and fast enough to close any gap within
// `catchUpSeconds`, and lands on the total exactly. Plain logic, stepped
// by its owner once a frame.

#include <cstdint>

class TickingCounter {
 public:
  float minPerSecond = 20;
  float catchUpSeconds = 0.6f;

  void SetTotal(int64_t total) { total_ = total; }
  // Shows the total at once (a fresh level).
  void Snap() { shown_ = total_; carry_ = 0; }
  void Step(float dt);

  int64_t Shown() const { return shown_; }
  int64_t Total() const { return total_; }

 private:
  int64_t total_ = 0;
  int64_t shown_ = 0;
  double carry_ = 0;  // the fraction of a step not yet shown
};
