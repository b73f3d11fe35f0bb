/*
 * Maps interface units to screen pixels. UICanvas::Apply runs on creation and in both frame hooks,
 * fitting the node's scale to the screen, and UIRect::Screen reads the resulting world scale and
 * position.
 */
#include "core/ui/UIRect.h"

#include <algorithm>

#include "core/engine/Engine.h"

ScreenRect UIRect::Screen() const {
  Vec3 s = Node().LossyScale();
  Vec2 px(size.x * s.x, size.y * s.y);
  Vec3 p = Node().Position();
  ScreenRect r;
  r.min = Vec2(p.x, p.y) - pivot * px;
  r.max = r.min + px;
  return r;
}

Vec2 UICanvas::ReferenceScreen() const {
  const Engine* e = GetScene().GetEngine();
  Vec2 screen = e ? e->input.ScreenSize() : Vec2(1280, 720);
  return screen / scale_;
}

void UICanvas::Apply() {
  if (worldSpace) {
    if (scaled_) {
      Node().SetLocalScale(savedScale_);
      if (centerOnScreen) Node().SetLocalPosition(savedPosition_);
      scaled_ = false;
    }
    scale_ = 1;
    return;
  }
  // Saved once, before the first write; later calls would save the canvas's own scale instead.
  if (!scaled_) {
    savedScale_ = Node().LocalScale();
    savedPosition_ = Node().LocalPosition();
    scaled_ = true;
  }
  const Engine* e = GetScene().GetEngine();
  Vec2 screen = e ? e->input.ScreenSize() : Vec2(1280, 720);
  float sx = screen.x / std::max(1.0f, referenceSize.x);
  float sy = screen.y / std::max(1.0f, referenceSize.y);
  scale_ = std::max(1e-3f, std::min(sx, sy));
  if (Node().LocalScale() != Vec3(scale_, scale_, 1)) Node().SetLocalScale(Vec3(scale_, scale_, 1));
  if (centerOnScreen) {
    // On 1280 x 720 with a 1080 x 1920 reference the scale is 0.375, the area 405 wide and the
    // offset (437.5, 0).
    Vec2 offset = (screen - referenceSize * scale_) * 0.5f;
    Vec3 p(offset, Node().Position().z);
    if (Node().Position() != p) Node().SetPosition(p);
  }
}
