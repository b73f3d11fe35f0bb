#pragma once
// One control point of a curve: where the curve passes, its two tangent
// handles, the normal that orients an extruded cross-section, and the size
// that scales it.

#include "core/math/Math.h"

struct SplinePoint {
  enum class Type : int { Smooth = 0, Broken = 1 };

  Type type = Type::Smooth;
  Vec3 position{0};
  // Handles for tools that edit the curve by hand. The curve itself is a
  // centripetal Catmull-Rom through the positions and does not bend
  // toward them.
  Vec3 tangent{0};
  Vec3 tangent2{0};
  Vec3 normal{0, 0, 1};
  float size = 1;
  Rgba color{0};
};
