/*
 * Turns positions into control points that share one size and an upward normal, then hands them to
 * the curve before setting the extruder's count.
 */
#include "armbuild/SplineManipulator.h"

void SplineManipulator::Apply(const std::vector<Vec3>& positions, Vec3 offset, float pointSize) {
  std::vector<SplinePoint> points(positions.size());
  for (size_t i = 0; i < positions.size(); ++i) {
    SplinePoint& p = points[i];
    p.position = positions[i] - offset;
    p.tangent = p.position;
    p.tangent2 = p.position;
    p.normal = Vec3(0, 1, 0);
    p.size = pointSize;
  }
  if (Spline* curve = splineComputer.Get()) curve->SetPoints(points, Spline::Space::Local);
  if (SplineExtruder* extruder = splineMesh.Get()) extruder->SetCount(0, int(2 * positions.size()));
}

void SplineManipulator::MakePointsWorld(const std::vector<Vec3>& positions) { Apply(positions, Vec3(0), size); }

void SplineManipulator::MakePointsLocal(const std::vector<Vec3>& positions) {
  // The empty check comes first because front() on an empty vector is undefined; an empty list
  // gives no points and a count of 0.
  Apply(positions, positions.empty() ? Vec3(0) : positions.front(), size);
}

void SplineManipulator::Clear() { Apply({Vec3(0)}, Vec3(0), 0); }
