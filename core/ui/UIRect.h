#pragma once
// A rectangle of the screen-space user interface. The node's world position
// is the rectangle's pivot point in screen pixels (origin bottom-left, y
// up); `size` is in the node's own units, so the canvas scale applies.

#include "core/math/Math.h"
#include "core/scene/Component.h"

struct ScreenRect {
  Vec2 min{0}, max{0};
  bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  Vec2 Size() const { return max - min; }
  Vec2 Center() const { return (min + max) * 0.5f; }
};

class UIRect final : public Component {
  INKFIST_COMPONENT(UIRect)
 public:
  Vec2 size{100, 100};
  Vec2 pivot{0.5f, 0.5f};  // 0..1 within the rectangle

  // The rectangle on screen, in pixels.
  ScreenRect Screen() const;
  bool Contains(Vec2 screenPoint) const { return Screen().Contains(screenPoint); }
};

// Sets its node's scale each frame so that children laid out for the
// reference size fill the screen the same way at any window size (the
// smaller of the two ratios wins, so nothing leaves the screen). Put it on
// the root of the user interface, at the screen origin.
//
// A world-space canvas instead draws its subtree in the 3D scene (labels
// over fighters): its units are the node's own, it leaves its scale alone,
// and its face is on its +z side, so a canvas whose forward axis points at
// the camera reads the right way round.
class UICanvas final : public Component {
  INKFIST_COMPONENT(UICanvas)
 public:
  Vec2 referenceSize{1080, 1920};
  bool worldSpace = false;
  // Also move the canvas so the scaled reference area sits in the middle
  // of the screen (bars left and right on a wide window, above and below
  // on a tall one) instead of at the screen origin.
  bool centerOnScreen = false;
  // Current scale: screen pixels per reference unit.
  float Scale() const { return scale_; }
  // The screen size in reference units.
  Vec2 ReferenceScreen() const;

  void OnCreate() override { Apply(); }
  void OnFrame() override { Apply(); }
  void OnLateFrame() override { Apply(); }
  void Apply();

 private:
  float scale_ = 1;
  // The node's own scale from before the canvas first scaled it, given
  // back if the canvas turns out to be a world-space one.
  Vec3 savedScale_{1};
  Vec3 savedPosition_{0};
  bool scaled_ = false;
};
