/*
 * Lowers the clock's time scale on a qualifying fall and lifts it again from the frame hook, with
 * active_ keeping an idle component from touching the scale.
 */
#include "effects/SlowMotion.h"

#include <algorithm>

#include "arena/Destroyer.h"
#include "core/engine/Engine.h"
#include "fighters/PlayerCharacter.h"

void SlowMotion::OnStart() {
  if (GetEngine().Headless()) return;
  fell_ = Destroyer::onFall.In(GetScene()).Subscribe([this](const Destroyer::Fall& f) {
    if (dynamic_cast<const PlayerCharacter*>(f.hitter.Get())) Begin();
  });
}

void SlowMotion::Begin() {
  if (GetEngine().Headless()) return;
  active_ = true;
  elapsed_ = 0;
  GetEngine().clock.timeScale = std::clamp(scale, 0.05f, 1.0f);
}

void SlowMotion::OnFrame() {
  if (!active_) return;
  // Counted in real time, or the slowdown would stretch its own length.
  elapsed_ += GetEngine().clock.realDeltaTime;
  const float low = std::clamp(scale, 0.05f, 1.0f);
  if (elapsed_ < hold) {
    GetEngine().clock.timeScale = low;
  } else if (elapsed_ < hold + easeOut && easeOut > 0) {
    const float t = (elapsed_ - hold) / easeOut;
    // Squaring t makes the return start gently: with scale 0.3, halfway gives 0.3 + 0.7 * 0.25 =
    // 0.475.
    GetEngine().clock.timeScale = low + (1 - low) * t * t;
  } else {
    Finish();
  }
}

void SlowMotion::Finish() {
  if (!active_) return;
  active_ = false;
  GetEngine().clock.timeScale = 1;
}

void SlowMotion::OnDisable() { Finish(); }
void SlowMotion::OnDestroy() { Finish(); }
