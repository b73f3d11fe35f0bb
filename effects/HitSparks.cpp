/*
 * Feeds push and arm-break events into a fixed spark pool and redraws the living sparks as quads
 * every frame. Push and Break only describe bursts; OnFrame moves and ages the sparks, and
 * OnLateFrame rebuilds the quad list from scratch. A headless run leaves batch_ empty and
 * subscribes to nothing, so the late hook returns at once.
 */
#include "effects/HitSparks.h"

#include <algorithm>
#include <cmath>

#include "core/engine/Engine.h"
#include "core/render/Camera.h"
#include "core/render/QuadBatch.h"
#include "fighters/Character.h"

// A copy gets an empty pool of the same capacity; the sparks in flight, the batch reference and
// the subscriptions stay with the source.
HitSparks::HitSparks(const HitSparks& o)
    : Component(o),
      referenceForce(o.referenceForce),
      sparksPerPush(o.sparksPerPush),
      sparksPerBreak(o.sparksPerBreak),
      gravity(o.gravity),
      pool_(o.pool_.Capacity()) {}

void HitSparks::OnStart() {
  if (GetEngine().Headless()) return;
  QuadBatch* batch = GetComponent<QuadBatch>();
  if (!batch) batch = &Node().AddComponent<QuadBatch>();
  batch->layer = QuadBatch::Layer::Effects;
  batch->blend = QuadBatch::Blend::Additive;
  batch->softness = 0.9f;
  // Room for a full pool up front, so filling the list in the late hook needs no reallocation.
  batch->quads.reserve(pool_.Capacity());
  batch_ = Ref<QuadBatch>(batch);
  pushed_ = Character::onPushed.In(GetScene()).Subscribe([this](const Character::PushHit& h) { Push(h.at, h.force); });
  broken_ = Character::onArmBroken.In(GetScene()).Subscribe([this](const Character::ArmBreak& b) { Break(b.at); });
}

void HitSparks::Push(const Vec3& at, float force) {
  // With the default settings a force of 450 gives k = 1.5: 24 sparks at a speed of about 11. A
  // reference of zero or less counts every push as k = 1.
  const float k = referenceForce > 0 ? std::max(0.0f, force) / referenceForce : 1;
  // An infinite ratio must stop here, because lround cannot turn it into a count.
  if (!std::isfinite(k)) return;
  SparkPool::BurstDef def;
  def.at = at + Vec3(0, 1.2f, 0);  // chest height rather than the feet
  def.count = std::clamp(int(std::lround(float(sparksPerPush) * k)), 4, 40);
  def.speed = 9 * std::sqrt(std::clamp(k, 0.25f, 4.0f));
  def.color = Rgba(1.0f, 0.78f, 0.32f, 1);
  pool_.Burst(def, looks_);
  // A brief glow where the blow landed, under the sparks.
  SparkPool::BurstDef glow;
  glow.at = def.at;
  glow.count = 1;
  glow.speed = 0;
  glow.life = 0.12f;
  glow.size = 1.5f * std::sqrt(std::clamp(k, 0.5f, 2.0f));
  glow.color = Rgba(1.0f, 0.9f, 0.7f, 0.8f);
  pool_.Burst(glow, looks_);
}

void HitSparks::Break(const Vec3& at) {
  SparkPool::BurstDef def;
  def.at = at;
  def.count = sparksPerBreak;
  def.speed = 5;
  def.life = 0.3f;
  def.size = 0.4f;
  def.color = Rgba(0.85f, 0.92f, 1.0f, 1);
  pool_.Burst(def, looks_);
}

void HitSparks::OnFrame() { pool_.Update(GetEngine().clock.frameDeltaTime, gravity); }

void HitSparks::OnLateFrame() {
  QuadBatch* batch = batch_.Get();
  if (!batch) return;
  // Cleared before the checks below, so the last quads vanish when no spark or no camera is left.
  batch->quads.clear();
  Camera* cam = Camera::Main(GetScene());
  if (!cam || pool_.Live() == 0) return;
  const Vec3 right = cam->Node().Right(), up = cam->Node().Up();
  for (size_t i = 0; i < pool_.Live(); ++i) {
    const SparkPool::Spark& s = pool_[i];
    // Runs from 1 at launch to 0 at the end; the pool keeps life above zero, so the division
    // holds.
    const float left = 1 - s.age / s.life;
    const float half = s.size * (0.4f + 0.6f * left);
    // White-hot when fresh, cooling through gold toward red as it fades.
    const Vec3 hot = glm::mix(Vec3(s.color), Vec3(1), 0.6f * left * left);
    // Halfway through, left = 0.5 scales green by 0.775 and blue and alpha by 0.5.
    const Rgba c(hot.r, hot.g * (0.55f + 0.45f * left), hot.b * left, s.color.a * left);
    batch->quads.push_back({s.position, right * half, up * half, c});
  }
}
