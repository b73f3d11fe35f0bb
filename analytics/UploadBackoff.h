#pragma once
// How long the uploader waits after a failed batch: `first` seconds after
// the first failure, doubling with each failure after it up to `most`; each
// wait is cut by up to a quarter at random, so that many games that lost the
// collector at once do not all come back in the same second. The jitter
// comes from a generator of its own, never the game's random stream. A
// success starts it over.

#include <cstdint>

#include "core/platform/Random.h"

class UploadBackoff {
 public:
  UploadBackoff(double first, double most, uint64_t seed);

  // The wait after one more failure, in seconds: in [3/4 d, d] where d is
  // first * 2^(failures - 1), at most `most`.
  double Next();
  void Reset() { failures_ = 0; }
  int Failures() const { return failures_; }

 private:
  double first_, most_;
  int failures_ = 0;
  Random random_;
};
