/*
 * Turns a drag inside the panel's rectangle into a list of points and one bar image per accepted
 * move. Each frame the mouse or touch position is tested by Inside; a press then goes to
 * StartPath, and a held position goes through Accepts to Accept. lastPos carries state between
 * frames: it is the point the next position is measured against and the start of the next bar.
 * MakeRandomPath fills the same list without any input.
 */
#include "sketching/PathDrawer.h"

#include <cmath>

#include "core/engine/Engine.h"
#include "core/platform/Log.h"
#include "core/scene/Scene.h"
#include "core/ui/UIImage.h"
#include "core/ui/UIRect.h"
#include "sketching/LineBar.h"

void PathDrawer::OnStart() { rectTransform = GetComponent<UIRect>(); }

void PathDrawer::OnFrame() {
  if (GetEngine().platform.InEditor()) {
    MouseInput();
  } else {
    TouchInput();
  }
}

bool PathDrawer::Inside(Vec2 p) const {
  const UIRect* r = rectTransform.Get();
  if (!r) return false;
  Vec3 c = Node().Position();
  Vec2 off = p - Vec2(c.x, c.y);
  // The local rectangle around the pivot, in the rectangle's own units.
  Vec2 min = -r->pivot * r->size;
  // The bounds are half-open: with pivot (0.5, 0.5) and size (200, 100), x offsets from -100 up to
  // but not including 100 are inside.
  Vec2 max = min + r->size;
  return off.x >= min.x && off.x < max.x && off.y >= min.y && off.y < max.y;
}

bool PathDrawer::Accepts(Vec2 p) const {
  glm::dvec2 d = glm::dvec2(p) - glm::dvec2(lastPos);
  double sq = d.x * d.x + d.y * d.y;
  // Both tests are strict, so even with both limits at 0 a point must lie to the right of lastPos.
  // A repeated position is refused.
  return sq > double(minLenghtsqr) && double(p.x) > double(lastPos.x) + double(xTreshold);
}

void PathDrawer::StartPath(Vec2 p) {
  positions.clear();
  clearImages();
  lastPos = p;
  positions.emplace_back(p.x, p.y, 0);
}

void PathDrawer::Accept(Vec2 p) {
  positions.emplace_back(p.x, p.y, 0);
  SceneNode* line = nullptr;
  if (UIImage* img = lineImage.Get()) {
    line = &GetScene().Instantiate(img->Node(), &Node());
  } else {
    // Without a template the path still shows, as plain dark bars.
    if (!warnedNoTemplate_) {
      Log::Warning("PathDrawer has no line image; the path is drawn with plain bars");
      warnedNoTemplate_ = true;
    }
    line = &GetScene().CreateNode("Line", &Node());
    line->AddComponent<UIRect>();
    UIImage& bar = line->AddComponent<UIImage>();
    bar.color = Rgba(0.1f, 0.1f, 0.1f, 1);
    bar.raycastTarget = false;
  }
  // The template may carry its image on a child node. A copy with no image at all gets one here,
  // so Connectimage has something to lay out.
  UIImage* image = line->GetComponentInChildren<UIImage>(true);
  if (!image) image = &line->AddComponent<UIImage>();
  Connectimage(*image, lastPos, p, width);
  lastPos = p;
}

void PathDrawer::MouseInput() {
  const Input* in = &GetEngine().input;
  Vec2 pointer = in->PointerPosition();
  if (!Inside(pointer) || !in->GetMouseButton(0)) return;
  if (in->GetMouseButtonDown(0)) {
    StartPath(pointer);
  } else if (Accepts(pointer)) {
    Accept(pointer);
  }
}

void PathDrawer::TouchInput() {
  const Input* in = &GetEngine().input;
  if (in->TouchCount() == 0) return;
  const Touch& touch = in->GetTouch(0);
  if (!Inside(touch.position)) return;
  if (touch.phase == TouchPhase::Began) {
    StartPath(touch.position);
  } else if (Accepts(touch.position)) {
    Accept(touch.position);
  }
}

void PathDrawer::clearImages() {
  for (SceneNode* child : Node().Children()) GetScene().Destroy(child);
}

void PathDrawer::Connectimage(UIImage& Line, Vec2 PosA, Vec2 PosB, float width) {
  LineBar::Lay(Line, PosA, PosB, width);
}

std::vector<Vec3> PathDrawer::MakeRandomPath() {
  positions.clear();
  clearImages();
  positions.emplace_back(0, 0, 0);

  Random& rng = GetEngine().platform.random;
  const int n = rng.Range(10, 15);
  const float r = rng.Range(0.4f, 0.6f);
  const float d = rng.Range(-1.0f, 0.0f);
  const float h = rng.Range(0.0f, 1.0f);

  // A dip that leaves 0 flat and bottoms out at `low` at a = r, then a rise
  // that leaves `low` flat and climbs toward `high`.
  const float low = d * AIHeightFactor * 0.5f;
  const float high = low + h * AIHeightFactor;
  // The origin is already stored, so n counts it. With r = 0.5, n = 10, low = -125 and high = 75,
  // i = 5 gives b = 0 and y = -125, and i = 9 gives b = 0.8 and y = 3. Since a stays below 1, the
  // curve stops short of high.
  for (int i = 1; i < n; ++i) {
    const float a = float(i) / float(n);
    float y;
    if (a < r) {
      const float t = a / r;
      y = low * t * t;
    } else {
      const float b = (a - r) / (1 - r);
      y = low + (high - low) * b * b;
    }
    positions.emplace_back(50.0f * float(i), y, 0);
  }
  return positions;
}
