#include "hud/CoinSpin.h"

#include <cmath>

#include "core/engine/Engine.h"

void CoinSpin::OnStart() {
  const Vec3 p = Node().Position();
  const float h = std::sin(p.x * 12.9898f + p.y * 78.233f + p.z * 37.719f) * 43758.547f;
  angle_ = (h - std::floor(h)) * 360;
}

void CoinSpin::OnFrame() {
  angle_ = std::fmod(angle_ + degreesPerSecond * GetEngine().clock.frameDeltaTime, 360.0f);
  Node().SetLocalEulerAngles({0, angle_, 0});
}
