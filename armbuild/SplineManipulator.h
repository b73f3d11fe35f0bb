#pragma once
// Fills a curve and its extruder from a list of 3D positions. The curve is
// not rebuilt at once: its extruder picks the change up in its next update.

#include <vector>

#include "core/math/Math.h"
#include "core/scene/Component.h"
#include "core/spline/Spline.h"
#include "core/spline/SplineExtruder.h"

class SplineManipulator final : public Component {
  INKFIST_COMPONENT(SplineManipulator)
 public:
  Ref<Spline> splineComputer;
  Ref<SplineExtruder> splineMesh;
  float size = 1;

  // One control point per position, as given, in the curve's own space;
  // the extruder repeats its source twice per point.
  void MakePointsWorld(const std::vector<Vec3>& positions);
  // The same, moved so that the first point sits at the curve's origin.
  void MakePointsLocal(const std::vector<Vec3>& positions);
  // Leaves a single point of size 0 at the origin.
  void Clear();

 private:
  void Apply(const std::vector<Vec3>& positions, Vec3 offset, float pointSize);
};
