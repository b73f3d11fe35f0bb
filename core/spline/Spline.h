#pragma once
// A smooth curve through control points (centripetal Catmull-Rom), as a
// component. Points are kept in the node's local space.
//
// Contract:
// - The curve passes through every point's position, in order. Points that
//   repeat the previous position (closer than kMergeDistance) add nothing.
// - A curve with no point gives no samples; one whose points all coincide
//   has zero length and gives one sample there, with a zero tangent. Nothing it returns is ever non-finite: points with a
//   non-finite position, normal or size are dropped with a warning.
// - Each change of the points bumps Version(), which extruders watch.

#include <cstdint>
#include <vector>

#include "core/scene/Component.h"
#include "core/spline/SplinePoint.h"

class Spline final : public Component {
  INKFIST_COMPONENT(Spline)
 public:
  enum class Space { World, Local };

  static constexpr float kMergeDistance = 1e-5f;

  // Replaces every control point. With Space::World the positions (and
  // normals) are converted into the node's local space first.
  void SetPoints(const std::vector<SplinePoint>& points, Space space = Space::World);
  const std::vector<SplinePoint>& Points() const { return points_; }
  size_t PointCount() const { return points_.size(); }

  uint64_t Version() const { return version_; }

  // A point of the curve, in local space.
  struct Sample {
    Vec3 position{0};
    Vec3 tangent{0};  // unit, or zero where the curve has no direction
    Vec3 normal{0, 0, 1};
    float size = 0;
    float distance = 0;  // arc length from the start
  };

  // Samples the curve from start to end: `perSegment` samples for each span
  // between two distinct points (at least 1), plus the last point. Tangents
  // are taken from the samples themselves, so a sharp turn or a reversal
  // never gives a non-finite direction; a sample without one of its own
  // takes its neighbour's. Normals are made perpendicular to the tangent
  // (or kept when they cannot be). `out` is reused.
  void SampleInto(int perSegment, std::vector<Sample>& out) const;

  // Position on the span between distinct points i and i + 1 at t in 0..1
  // (i counts distinct points only). For tests and tools.
  Vec3 Evaluate(size_t span, float t) const;
  // Number of spans between distinct points.
  size_t SpanCount() const;

 private:
  void Rebuild();

  std::vector<SplinePoint> points_;
  // Indices into points_ of the points that start a new position.
  std::vector<uint32_t> distinct_;
  uint64_t version_ = 0;
};
