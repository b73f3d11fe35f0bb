#include "hud/CoinSpin.h"

#include <algorithm>
#include <cmath>

#include "core/engine/Engine.h"
#include "core/render/Camera.h"

namespace {
// Within this many units of the camera the coin shrinks into the icon.
constexpr float kShrinkDepth = 3;
}  // namespace

void CoinSpin::OnStart() {
  const Vec3 p = Node().Position();
  const float h = std::sin(p.x * 12.9898f + p.y * 78.233f + p.z * 37.719f) * 43758.547f;
  angle_ = (h - std::floor(h)) * 360;
}

void CoinSpin::OnLateFrame() {
  if (SceneNode* parent = Node().Parent()) {
    const Vec3 s = parent->LocalScale();
    if (s.x != 0 && s.y != 0 && s.z != 0) {
      // The world width the coin would have, then the most it may have at
      // its distance from the camera.
      float width = size * std::abs(parent->LossyScale().x);
      if (const Camera* cam = Camera::Main(GetScene())) {
        const float depth = cam->WorldToScreenPoint(Node().Position()).z;
        const float tanHalf = std::tan(glm::radians(cam->fieldOfView) * 0.5f);
        if (depth > 0 && tanHalf > 0) {
          const float shrink = std::clamp(depth / kShrinkDepth, 1.0f / 3, 1.0f);
          width = std::min(width, maxScreenShare * 2 * depth * tanHalf * shrink);
        }
      }
      const float k = width / std::abs(parent->LossyScale().x);
      if (std::isfinite(k)) Node().SetLocalScale(k * s.x / s);
    }
  }
  angle_ = std::fmod(angle_ + degreesPerSecond * GetEngine().clock.frameDeltaTime, 360.0f);
  if (SceneNode* spin = Node().Child(0)) spin->SetLocalEulerAngles({0, angle_, 0});
}
