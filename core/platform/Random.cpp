/*
 * Spreads a 64-bit seed over four state words with SplitMix and steps them with xoshiro256**. Both
 * Range overloads reduce a NextU64 draw to their bounds, so the same seed and the same calls give
 * the same results.
 */
#include "core/platform/Random.h"

#include <chrono>


namespace {
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::Seed(uint64_t seed) {
  // SplitMix moves the seed on at each call, so the four words differ.
  for (auto& v : s_) v = SplitMix(seed);
}

uint64_t Random::NextU64() {  // xoshiro256**
  uint64_t result = Rotl(s_[1] * 5, 7) * 9;
  uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 45);
  return result;
}

float Random::Range(float lo, float hi) {
  // 24 random bits over [0, 2^24] inclusive, so both bounds can come out.
  uint64_t r = NextU64() % ((1ull << 24) + 1);
  float t = float(double(r) / double(1ull << 24));
  return lo + (hi - lo) * t;
}

int Random::Range(int lo, int hi) {
  // Returns without a draw, so the sequence does not move on.
  if (hi <= lo) return lo;
  // Widened to 64 bits, as hi - lo can overflow an int. For 5 and 8 the span is 3, and a draw of
  // 10 gives 5 + 1 = 6.
  uint64_t span = uint64_t(int64_t(hi) - int64_t(lo));
  return int(int64_t(lo) + int64_t(NextU64() % span));
}

uint64_t Random::ClockSeed() {
  static uint64_t calls = 0;
  uint64_t x = uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
  uint64_t a = SplitMix(x);
  x ^= uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
  uint64_t b = SplitMix(x);
  // The call count keeps two seeds taken within one clock tick apart.
  return a ^ Rotl(b, 17) ^ (calls++ * 0x9E3779B97F4A7C15ull);
}
