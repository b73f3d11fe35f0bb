/*
 * Flattens the scene into a list of drawable elements and tests screen points against them.
 * Collect walks the roots through Visit, which hands the nearest world-space canvas down by value
 * so that siblings are unaffected. Hits measures with LocalBox, the same box the geometry builder
 * draws from.
 */
#include "core/ui/UILayer.h"

#include <algorithm>

#include "core/scene/Scene.h"
#include "core/ui/UIImage.h"
#include "core/ui/UIRect.h"
#include "core/ui/UIText.h"

namespace UILayer {
namespace {

template <class T>
T* Enabled(const SceneNode& n) {
  T* c = n.GetComponent<T>();
  return c && c->Enabled() ? c : nullptr;
}

void Visit(SceneNode& n, const UICanvas* world, std::vector<Element>& out) {
  // An inactive node takes its whole subtree out of the walk.
  if (!n.ActiveSelf()) return;
  if (auto* canvas = Enabled<UICanvas>(n); canvas && canvas->worldSpace) world = canvas;
  Element e{&n, Enabled<UIImage>(n), Enabled<UIText>(n), world};
  if (e.image || e.text) out.push_back(e);
  for (size_t i = 0; i < n.ChildCount(); ++i) Visit(*n.Child(i), world, out);
}

}  // namespace

std::vector<Element> Collect(const Scene& scene) {
  std::vector<Element> out;
  // Roots may be added by a callback while we walk; index, do not iterate.
  const auto& roots = scene.Roots();
  for (size_t i = 0; i < roots.size(); ++i) Visit(*roots[i], nullptr, out);
  return out;
}

void LocalBox(const SceneNode& node, Vec2 fallback, Vec2& min, Vec2& max) {
  Vec2 size = fallback, pivot(0.5f);
  if (auto* r = node.GetComponent<UIRect>()) {
    size = r->size;
    pivot = r->pivot;
  }
  min = -pivot * size;
  max = min + size;
}

bool Hits(const Element& e, Vec2 p) {
  if (e.worldCanvas) return false;
  Vec2 mn, mx;
  LocalBox(*e.node, e.image ? Vec2(100) : Vec2(0), mn, mx);
  Mat4 toLocal = e.node->WorldToLocal();
  Vec4 l = toLocal * Vec4(p.x, p.y, e.node->Position().z, 1);
  // A NaN would fail each of the comparisons below and count as a hit.
  if (!std::isfinite(l.x) || !std::isfinite(l.y)) return false;
  Vec2 q(l.x, l.y);
  if (q.x < mn.x || q.x > mx.x || q.y < mn.y || q.y > mx.y) return false;
  if (!e.image || e.image->shape == UIImage::Shape::Rect) return true;
  Vec2 half = (mx - mn) * 0.5f, c = (mn + mx) * 0.5f;
  float r = e.image->shape == UIImage::Shape::Circle ? std::min(half.x, half.y)
                                                     : std::clamp(e.image->cornerRadius, 0.0f, std::min(half.x, half.y));
  // Distance past the inner box left after taking r off each side: with half (50, 20) and r 20, an
  // offset of (40, 15) gives (10, 15), length 18, a hit; (48, 18) gives length 25.5, a miss.
  Vec2 d = glm::abs(q - c) - half + Vec2(r);
  return glm::length(glm::max(d, Vec2(0))) <= r + 1e-4f;
}

}  // namespace UILayer
