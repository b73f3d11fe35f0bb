#pragma once
// A second drawing panel: the user drags across it from left to right and
// it records a path that only ever advances to the right, laying a bar
// image between consecutive points. It can also make up a random path of
// the same kind (a dip followed by a rise) without any input.
//
// Works in raw screen pixels (origin bottom-left, y up): pointer, panel and
// line images share that space, so the panel sits on the screen layer of
// the user interface. The panel's children are its line images and nothing
// else: every clear destroys all of them, so the line template must live
// outside the panel.
//
// Input: inside the authoring editor the mouse drives it, on a device the
// first touch; exactly one of the two is read each frame.

#include <vector>

#include "core/math/Math.h"
#include "core/scene/Component.h"

class UIImage;
class UIRect;

class PathDrawer final : public Component {
  INKFIST_COMPONENT(PathDrawer)
 public:
  // --- Set by the scene -------------------------------------------------------
  float AIHeightFactor = 500;  // vertical scale of generated paths
  float minLenghtsqr = 0;      // squared pixels a new point keeps from the last
  float width = 0;             // thickness of the line images, pixels
  float xTreshold = 0;         // pixels a new point must advance to the right
  Ref<UIImage> lineImage;      // its node is copied once per segment

  // The path: screen positions (x, y, 0) in drawing order.
  std::vector<Vec3> positions;

  // Replaces the path with a generated one of 10 to 14 points, x = 0, 50,
  // 100, ...; returns a copy. Draws no images (and clears the old ones).
  std::vector<Vec3> MakeRandomPath();

  void OnStart() override;
  void OnFrame() override;

 private:
  friend class PathDrawerProbe;

  void MouseInput();
  void TouchInput();
  void clearImages();
  // Lays `Line` as a bar from PosA to PosB, `width` thick, reaching 5 pixels
  // past each end so neighbouring bars overlap.
  static void Connectimage(UIImage& Line, Vec2 PosA, Vec2 PosB, float width);

  bool Inside(Vec2 p) const;
  bool Accepts(Vec2 p) const;
  void Accept(Vec2 p);
  void StartPath(Vec2 p);

  Vec2 lastPos{0};
  Ref<UIRect> rectTransform;
  bool warnedNoTemplate_ = false;
};
