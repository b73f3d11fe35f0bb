/*
 * Turns a segment into the centre, size and rotation of a UI image, adding a UIRect when the node
 * has none.
 */
#include "sketching/LineBar.h"

#include <cmath>

#include "core/scene/SceneNode.h"
#include "core/ui/UIImage.h"
#include "core/ui/UIRect.h"

void LineBar::Lay(UIImage& line, Vec2 a, Vec2 b, float width) {
  // Worked in double so that far-apart points cannot overflow to infinity.
  glm::dvec2 da(a), db(b), d = db - da;
  // From (0, 0) to (30, 40) the length is 50, giving a bar 60 long centred on (15, 20) and turned
  // about 53 degrees.
  double len = std::sqrt(d.x * d.x + d.y * d.y);
  glm::dvec2 mid = (da + db) * 0.5;
  Vec2 size(float(len + 10.0), width);
  if (!math::IsFinite(Vec2(mid)) || !math::IsFinite(size)) return;
  SceneNode& node = line.Node();
  UIRect* rect = node.GetComponent<UIRect>();
  if (!rect) rect = &node.AddComponent<UIRect>();
  node.SetPosition(Vec3(float(mid.x), float(mid.y), 0));
  rect->size = size;
  float degrees = float(std::atan2(d.y, d.x)) * math::kRad2Deg;
  node.SetLocalRotation(math::AngleAxis(degrees, Vec3(0, 0, 1)));
}
