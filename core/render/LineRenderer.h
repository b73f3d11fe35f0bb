#pragma once
// Draws a polyline as a flat ribbon facing the camera.

#include <vector>

#include "core/math/Math.h"
#include "core/render/Material.h"
#include "core/scene/Component.h"

class LineRenderer final : public Component {
  INKFIST_COMPONENT(LineRenderer)
 public:
  // In the node's own space unless useWorldSpace.
  std::vector<Vec3> points;
  bool useWorldSpace = false;
  float startWidth = 0.1f;
  float endWidth = 0.1f;
  MaterialPtr material = MakeMaterial(Rgba(0.1f, 0.1f, 0.1f, 1));

  size_t PositionCount() const { return points.size(); }
  void SetPositionCount(size_t n) { points.resize(n, points.empty() ? Vec3(0) : points.back()); }
  void SetPosition(size_t i, const Vec3& p) {
    if (i < points.size()) points[i] = p;
  }
};
