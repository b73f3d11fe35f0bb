#include "scenes/ScreenAnchor.h"

#include <algorithm>

#include "core/engine/Engine.h"
#include "core/scene/SceneNode.h"
#include "core/ui/UIRect.h"

namespace {
// A zero or missing size (a window being made or minimised) keeps the
// layout of a small screen instead of dividing by zero.
Vec2 CurrentScreen(const Input& in) {
  Vec2 s = in.ScreenSize();
  if (!math::IsFinite(s)) s = Vec2(1280, 720);
  return glm::max(s, Vec2(64));
}

// The safe part of the screen: its bottom-left corner and size.
struct SafeArea {
  Vec2 min, size;
};
SafeArea CurrentSafeArea(const Input& in, Vec2 screen) {
  const ScreenInsets i = in.SafeInsets();
  return {Vec2(i.left, i.bottom), glm::max(screen - Vec2(i.left + i.right, i.bottom + i.top), Vec2(1))};
}
}  // namespace

float ScreenAnchor::Scale() const {
  const Input& in = GetEngine().input;
  const Vec2 safe = CurrentSafeArea(in, CurrentScreen(in)).size;
  const float sx = safe.x / std::max(1.0f, referenceSize.x);
  const float sy = safe.y / std::max(1.0f, referenceSize.y);
  return std::max(1e-3f, std::min(sx, sy));
}

void ScreenAnchor::Apply() {
  const Input& in = GetEngine().input;
  const Vec2 screen = CurrentScreen(in);
  const SafeArea safe = fillScreen ? SafeArea{Vec2(0), screen} : CurrentSafeArea(in, screen);
  const float s = Scale();
  SceneNode& n = Node();
  if (scaleNode) {
    const Vec3 scale(s, s, 1);
    if (n.LocalScale() != scale) n.SetLocalScale(scale);
  }
  const Vec2 at = safe.min + safe.size * anchor + offset * s;
  const Vec3 p(at, n.Position().z);
  if (n.Position() != p) n.SetPosition(p);
  if (fillScreen) {
    if (UIRect* r = GetComponent<UIRect>()) {
      const Vec3 ls = n.LossyScale();
      const Vec2 own(ls.x != 0 ? screen.x / ls.x : screen.x, ls.y != 0 ? screen.y / ls.y : screen.y);
      r->size = own;
    }
  }
}
