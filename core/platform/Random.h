#pragma once
// The game's uniform random source. Seedable so that headless runs repeat.

#include <cstdint>

class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed);

  // Uniform in [lo, hi], either bound included. Bounds may come in any order.
  float Range(float lo, float hi);
  // Uniform in [lo, hi): the upper bound is excluded. hi <= lo gives lo.
  int Range(int lo, int hi);
  // Uniform in [0, 1].
  float Value() { return Range(0.0f, 1.0f); }

  uint64_t NextU64();

  // A seed from the wall clock and the monotonic clock, for runs that need
  // not repeat; seeds taken within one clock tick still differ.
  static uint64_t ClockSeed();

 private:
  uint64_t s_[4];
};
