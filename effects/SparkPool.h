#pragma once
// A fixed number of sparks: bursts take free slots, and once every slot is
// taken a new spark replaces the oldest one, so a flood of hits costs no
// more than a full pool and allocates nothing after construction.

#include <cstddef>
#include <vector>

#include "core/math/Math.h"

class Random;

class SparkPool {
 public:
  struct Spark {
    Vec3 position{0};
    Vec3 velocity{0};
    Rgba color{1, 1, 1, 1};
    float age = 0;
    float life = 0.3f;
    float size = 0.1f;
  };
  struct BurstDef {
    Vec3 at{0};
    int count = 12;
    float speed = 6;     // typical launch speed; each spark draws its own
    float life = 0.35f;  // typical lifetime in seconds
    float size = 0.55f;  // half width of a fresh spark
    Rgba color{1, 0.85f, 0.4f, 1};
  };

  explicit SparkPool(size_t capacity);

  // Launches up to `count` sparks (never more than the pool holds) in
  // directions drawn from `looks` around the upward half, a few downward.
  void Burst(const BurstDef& def, Random& looks);
  // Ages, slows and drops the sparks by `dt` seconds under `gravity`; the
  // ones past their life go.
  void Update(float dt, const Vec3& gravity);
  void Clear() { live_ = 0; }

  size_t Capacity() const { return sparks_.size(); }
  size_t Live() const { return live_; }
  // The live sparks are the first Live() entries.
  const Spark& operator[](size_t i) const { return sparks_[i]; }

 private:
  Spark& Slot();

  std::vector<Spark> sparks_;
  size_t live_ = 0;
};
