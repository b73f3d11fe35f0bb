/*
 * Shakes the main camera after pushes and falls. These events raise trauma_, OnFrame lets it
 * drain, and OnLateFrame moves the camera by an amount that grows with its square. A routine puts
 * the camera back at the end of the frame, and shaken_ is set only while the camera is displaced.
 */
#include "effects/CameraShake.h"

#include <algorithm>
#include <cmath>

#include "arena/Destroyer.h"
#include "core/engine/Engine.h"
#include "core/render/Camera.h"
#include "fighters/Character.h"
#include "fighters/PlayerCharacter.h"

namespace {
bool IsPlayer(const Ref<Character>& c) { return dynamic_cast<const PlayerCharacter*>(c.Get()) != nullptr; }
}  // namespace

// Copies the settings only. Subscriptions capture the object they were made for, and the trauma
// and camera state belong to it too, so a copy starts at rest.
CameraShake::CameraShake(const CameraShake& o)
    : Component(o),
      maxOffset(o.maxOffset),
      recovery(o.recovery),
      frequency(o.frequency),
      strongPush(o.strongPush),
      pushTrauma(o.pushTrauma),
      killTrauma(o.killTrauma),
      playerFallTrauma(o.playerFallTrauma) {}

void CameraShake::OnStart() {
  if (GetEngine().Headless()) return;
  phase_ = Vec3(looks_.Range(0.0f, 6.3f), looks_.Range(0.0f, 6.3f), looks_.Range(0.0f, 6.3f));
  pushed_ = Character::onPushed.In(GetScene()).Subscribe([this](const Character::PushHit& h) {
    const bool player = IsPlayer(h.pusher) || IsPlayer(h.pushed);
    // A push involving the player counts whatever its force; others need strongPush and weigh 0.6.
    if (player || h.force >= strongPush) AddTrauma(pushTrauma * (player ? 1.0f : 0.6f));
  });
  fell_ = Destroyer::onFall.In(GetScene()).Subscribe([this](const Destroyer::Fall& f) {
    if (IsPlayer(f.fighter)) {
      AddTrauma(playerFallTrauma);
    } else {
      AddTrauma(killTrauma * (IsPlayer(f.hitter) ? 1.0f : 0.5f));
    }
  });
}

void CameraShake::AddTrauma(float amount) {
  if (std::isfinite(amount)) trauma_ = std::clamp(trauma_ + amount, 0.0f, 1.0f);
}

void CameraShake::OnFrame() {
  const float dt = GetEngine().clock.realDeltaTime;
  if (!(dt > 0)) return;
  // Wrapped so the sine arguments stay small enough for a float to resolve single frames.
  time_ = std::fmod(time_ + dt, 1000.0f);
  trauma_ = std::max(0.0f, trauma_ - recovery * dt);
}

void CameraShake::OnLateFrame() {
  offset_ = Vec3(0);
  // A camera still displaced must not be shaken again, or its shaken position would be saved as
  // the rest position.
  if (trauma_ <= 0 || shaken_) return;
  Camera* cam = Camera::Main(GetScene());
  if (!cam) return;
  // The routine ends when this node is switched off; the next shake starts it again.
  if (!takeBack_.Running()) takeBack_ = StartRoutine(TakeBackAtEndOfFrame());
  SceneNode& node = cam->Node();
  // Two sines per axis at unrelated rates: a wobble that never repeats in
  // step, each axis within [-1, 1].
  const float w = 2 * math::kPi * frequency * time_;
  const float x = 0.6f * std::sin(w + phase_.x) + 0.4f * std::sin(1.71f * w + phase_.y);
  const float y = 0.6f * std::sin(1.13f * w + phase_.z) + 0.4f * std::sin(2.29f * w + phase_.x);
  // x and y can both reach 1, a length of sqrt(2), so the division caps the shift at maxOffset.
  // Trauma 0.5 gives a quarter of that.
  const float size = maxOffset * trauma_ * trauma_ / std::sqrt(2.0f);
  const Vec3 offset = (node.Right() * x + node.Up() * y) * size;
  if (!math::IsFinite(offset)) return;
  restPosition_ = node.Position();
  node.SetPosition(restPosition_ + offset);
  // Read back because TakeBack compares exactly, and SetPosition may round.
  shakenPosition_ = node.Position();
  shaken_ = Ref<SceneNode>(&node);
  offset_ = offset;
}

void CameraShake::TakeBack() {
  SceneNode* node = shaken_.Get();
  shaken_ = Ref<SceneNode>();
  offset_ = Vec3(0);
  // If something else moved the camera in the meantime, its new position stands.
  if (node && node->Position() == shakenPosition_) node->SetPosition(restPosition_);
}

Routine CameraShake::TakeBackAtEndOfFrame() {
  for (;;) {
    co_await Wait::EndOfFrame();
    TakeBack();
  }
}

void CameraShake::OnDisable() { TakeBack(); }

void CameraShake::OnDestroy() { TakeBack(); }
