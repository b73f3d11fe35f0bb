/*
 * Launches, moves and retires sparks in an array that never grows, with the live ones packed into
 * its first live_ entries. Burst takes its places from Slot, and Update closes each gap as a spark
 * dies. Order among live sparks therefore carries no meaning.
 */
#include "effects/SparkPool.h"

#include <algorithm>
#include <cmath>

#include "core/platform/Random.h"

// At least one slot, so Slot can return a valid reference even for a capacity of 0.
SparkPool::SparkPool(size_t capacity) : sparks_(std::max<size_t>(capacity, 1)) {}

SparkPool::Spark& SparkPool::Slot() {
  if (live_ < sparks_.size()) return sparks_[live_++];
  // Full: the spark closest to the end of its life gives way.
  size_t oldest = 0;
  float most = -1;
  for (size_t i = 0; i < live_; ++i) {
    // Compares the share of life used, not age: 0.2 of 0.25 seconds goes before 0.3 of 0.6.
    const float used = sparks_[i].age / std::max(sparks_[i].life, 1e-3f);
    if (used > most) {
      most = used;
      oldest = i;
    }
  }
  return sparks_[oldest];
}

void SparkPool::Burst(const BurstDef& def, Random& looks) {
  if (!math::IsFinite(def.at) || !std::isfinite(def.speed) || !std::isfinite(def.life) || !std::isfinite(def.size))
    return;
  const int count = std::clamp(def.count, 0, int(sparks_.size()));
  for (int i = 0; i < count; ++i) {
    Spark& s = Slot();
    const float yaw = looks.Range(0.0f, 2 * math::kPi);
    const float up = looks.Range(-0.25f, 1.0f);
    // Completes a unit vector: up = 0.6 leaves 0.8 for the horizontal part.
    const float side = std::sqrt(std::max(0.0f, 1 - up * up));
    const Vec3 dir(std::cos(yaw) * side, up, std::sin(yaw) * side);
    s.position = def.at;
    s.velocity = dir * def.speed * looks.Range(0.45f, 1.25f);
    s.color = def.color;
    s.age = 0;
    s.life = std::max(0.05f, def.life * looks.Range(0.6f, 1.3f));
    s.size = def.size * looks.Range(0.7f, 1.2f);
  }
}

void SparkPool::Update(float dt, const Vec3& gravity) {
  if (!(dt > 0) || !std::isfinite(dt)) return;
  const float drag = std::exp(-3.0f * dt);
  for (size_t i = 0; i < live_;) {
    Spark& s = sparks_[i];
    s.age += dt;
    if (s.age >= s.life) {
      // The last live spark fills the gap, and i stays put so that it is updated too.
      s = sparks_[--live_];
      continue;
    }
    s.velocity = (s.velocity + gravity * dt) * drag;
    s.position += s.velocity * dt;
    ++i;
  }
}
