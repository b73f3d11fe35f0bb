#pragma once
// Sparks where fighters hit each other: a burst at every push's contact
// point, bigger for a stronger push, and a smaller one where an arm breaks.
// They fly, fall and fade within a fraction of a second, drawn as glowing
// points facing the main camera through a QuadBatch on this node.
//
// Bursts come from the scene's push and arm-break events; sparks move in
// the frame hook and become quads in the late-frame hook (after the camera
// has moved). Looks only: its random draws come from its own generator,
// never the game's. Nothing happens in headless runs.

#include "core/platform/Random.h"
#include "core/scene/Component.h"
#include "core/scene/Subscription.h"
#include "effects/SparkPool.h"

class QuadBatch;

class HitSparks final : public Component {
  INKFIST_COMPONENT(HitSparks)
 public:
  static constexpr size_t kPoolSize = 256;
  // A push of this force throws a burst of `sparksPerPush` sparks; others
  // scale with their force, between 4 and 40.
  float referenceForce = 300;
  int sparksPerPush = 16;
  int sparksPerBreak = 10;
  Vec3 gravity{0, -18, 0};

  HitSparks() : pool_(kPoolSize) {}
  HitSparks(const HitSparks& o);

  void OnStart() override;
  void OnFrame() override;
  void OnLateFrame() override;

  // A burst for a push of `force` at `at`.
  void Push(const Vec3& at, float force);
  // A burst where an arm broke.
  void Break(const Vec3& at);

  const SparkPool& Pool() const { return pool_; }

 private:
  SparkPool pool_;
  Random looks_{0x5a7c};
  Ref<QuadBatch> batch_;
  Subscription pushed_, broken_;
};
