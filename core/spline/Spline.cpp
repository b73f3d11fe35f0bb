#include "core/spline/Spline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/platform/Log.h"
#include "core/scene/SceneNode.h"

namespace {

// Coordinates beyond this are refused: their squares would overflow once
// lengths are taken.
constexpr float kMaxCoordinate = 1e8f;

bool Usable(const Vec3& v) {
  return math::IsFinite(v) && std::fabs(v.x) <= kMaxCoordinate && std::fabs(v.y) <= kMaxCoordinate &&
         std::fabs(v.z) <= kMaxCoordinate;
}

// Catmull-Rom between p1 and p2 with centripetal knots, in its cubic
// (Hermite) form: the same curve as the Barry-Goldman pyramid, evaluated
// with three multiply-adds per axis. Every knot interval is positive:
// neighbouring points are distinct.
struct Span {
  Vec3 a, b, c, d;  // p(u) = ((a u + b) u + c) u + d, u in 0..1

  Span(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3) {
    const float d01 = Knot(p0, p1), d12 = Knot(p1, p2), d23 = Knot(p2, p3);
    // Tangents at p1 and p2 in knot time, scaled to the unit parameter.
    const Vec3 m1 = ((p1 - p0) / d01 - (p2 - p0) / (d01 + d12) + (p2 - p1) / d12) * d12;
    const Vec3 m2 = ((p2 - p1) / d12 - (p3 - p1) / (d12 + d23) + (p3 - p2) / d23) * d12;
    a = 2.0f * (p1 - p2) + m1 + m2;
    b = 3.0f * (p2 - p1) - 2.0f * m1 - m2;
    c = m1;
    d = p1;
  }
  static float Knot(const Vec3& a, const Vec3& b) {
    // Square root of the distance, floored so a pathological input can
    // never divide by zero.
    return std::max(std::sqrt(glm::length(b - a)), 1e-6f);
  }
  Vec3 At(float u) const { return ((a * u + b) * u + c) * u + d; }
};

// Unit vector of v, or zero when it has no usable length.
inline Vec3 Unit(const Vec3& v) {
  const float l2 = glm::dot(v, v);
  if (!(l2 > 1e-24f) || !(l2 < std::numeric_limits<float>::max())) return Vec3(0);
  return v * (1.0f / std::sqrt(l2));
}

// A unit vector perpendicular to v (v unit length).
Vec3 AnyPerpendicular(const Vec3& v) {
  Vec3 axis = std::fabs(v.z) < 0.9f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  return math::SafeNormalize(glm::cross(glm::cross(v, axis), v));
}

}  // namespace

void Spline::SetPoints(const std::vector<SplinePoint>& points, Space space) {
  points_.clear();
  points_.reserve(points.size());
  const bool world = space == Space::World;
  Mat4 toLocal(1.0f);
  Quat toLocalRot = math::Identity();
  if (world) {
    toLocal = Node().WorldToLocal();
    toLocalRot = glm::inverse(Node().Rotation());
  }
  size_t dropped = 0;
  for (const SplinePoint& p : points) {
    if (!Usable(p.position) || !math::IsFinite(p.normal) || !(std::fabs(p.size) <= kMaxCoordinate) ||
        !math::IsFinite(p.tangent) || !math::IsFinite(p.tangent2)) {
      ++dropped;
      continue;
    }
    SplinePoint q = p;
    if (world) {
      q.position = Vec3(toLocal * Vec4(p.position, 1));
      q.tangent = Vec3(toLocal * Vec4(p.tangent, 1));
      q.tangent2 = Vec3(toLocal * Vec4(p.tangent2, 1));
      q.normal = toLocalRot * p.normal;
      if (!Usable(q.position)) {
        ++dropped;
        continue;
      }
    }
    points_.push_back(q);
  }
  if (dropped)
    Log::Warning("Spline dropped " + std::to_string(dropped) + " control points that were not usable numbers");
  Rebuild();
}

void Spline::Rebuild() {
  distinct_.clear();
  for (uint32_t i = 0; i < points_.size(); ++i) {
    if (!distinct_.empty() &&
        glm::length(points_[i].position - points_[distinct_.back()].position) < kMergeDistance)
      continue;
    distinct_.push_back(i);
  }
  ++version_;
}

size_t Spline::SpanCount() const { return distinct_.size() < 2 ? 0 : distinct_.size() - 1; }

Vec3 Spline::Evaluate(size_t span, float t) const {
  if (distinct_.empty()) return Vec3(0);
  if (distinct_.size() == 1 || span >= SpanCount()) return points_[distinct_.back()].position;
  const size_t k = distinct_.size();
  auto P = [&](size_t i) -> const Vec3& { return points_[distinct_[i]].position; };
  const Vec3& p1 = P(span);
  const Vec3& p2 = P(span + 1);
  // Past the ends the curve continues straight, mirroring the end span.
  const Vec3 p0 = span > 0 ? P(span - 1) : p1 * 2.0f - p2;
  const Vec3 p3 = span + 2 < k ? P(span + 2) : p2 * 2.0f - p1;
  return Span(p0, p1, p2, p3).At(std::clamp(t, 0.0f, 1.0f));
}

void Spline::SampleInto(int perSegment, std::vector<Sample>& out) const {
  out.clear();
  if (distinct_.empty()) return;
  perSegment = std::max(perSegment, 1);
  const size_t spans = SpanCount();
  // Written in place, field by field: building whole samples on the side
  // and copying them in costs more than the curve itself.
  out.resize(spans * size_t(perSegment) + 1);

  auto P = [&](size_t i) -> const SplinePoint& { return points_[distinct_[i]]; };
  const size_t k = distinct_.size();
  const float step = 1.0f / float(perSegment);
  size_t o = 0;
  for (size_t s = 0; s < spans; ++s) {
    const SplinePoint& a = P(s);
    const SplinePoint& b = P(s + 1);
    const Vec3 p0 = s > 0 ? P(s - 1).position : a.position * 2.0f - b.position;
    const Vec3 p3 = s + 2 < k ? P(s + 2).position : b.position * 2.0f - a.position;
    const Span span(p0, a.position, b.position, p3);
    for (int j = 0; j < perSegment; ++j, ++o) {
      const float u = float(j) * step;
      Spline::Sample& smp = out[o];
      smp.position = j == 0 ? a.position : span.At(u);
      smp.normal = glm::mix(a.normal, b.normal, u);
      smp.size = a.size + (b.size - a.size) * u;
    }
  }
  {
    const SplinePoint& last = P(k - 1);
    Spline::Sample& smp = out[o];
    smp.position = last.position;
    smp.normal = last.normal;
    smp.size = last.size;
  }

  // Arc length, and tangents from the neighbouring samples.
  const size_t n = out.size();
  out[0].distance = 0;
  for (size_t i = 1; i < n; ++i) out[i].distance = out[i - 1].distance + glm::length(out[i].position - out[i - 1].position);
  for (size_t i = 0; i < n; ++i) {
    const Vec3& prev = out[i > 0 ? i - 1 : 0].position;
    const Vec3& next = out[i + 1 < n ? i + 1 : n - 1].position;
    Vec3 t = Unit(next - prev);
    // A cusp can cancel the central difference; the one-sided one is
    // still a direction there.
    if (t == Vec3(0) && i + 1 < n) t = Unit(out[i + 1].position - out[i].position);
    out[i].tangent = t;
  }
  // Samples without a direction borrow the nearest earlier one, then the
  // nearest later one.
  Vec3 carry(0);
  for (size_t i = 0; i < n; ++i) {
    if (out[i].tangent == Vec3(0)) out[i].tangent = carry;
    else carry = out[i].tangent;
  }
  carry = Vec3(0);
  for (size_t i = n; i-- > 0;) {
    if (out[i].tangent == Vec3(0)) out[i].tangent = carry;
    else carry = out[i].tangent;
  }

  // Normals perpendicular to the tangent; where the point normal runs
  // along the curve, the previous sample's normal stands in.
  Vec3 prevNormal(0);
  for (size_t i = 0; i < n; ++i) {
    const Vec3 t = out[i].tangent;
    Vec3 nrm = out[i].normal;
    if (t != Vec3(0)) {
      // Already unit and square to the curve (a flat arm's normal): kept.
      const float along = glm::dot(nrm, t);
      Vec3 q = (std::fabs(along) < 1e-6f && std::fabs(glm::dot(nrm, nrm) - 1) < 1e-6f) ? nrm : Unit(nrm - along * t);
      if (q == Vec3(0) && prevNormal != Vec3(0)) q = Unit(prevNormal - glm::dot(prevNormal, t) * t);
      if (q == Vec3(0)) q = AnyPerpendicular(t);
      nrm = q;
    } else {
      nrm = Unit(nrm);
      if (nrm == Vec3(0)) nrm = Vec3(0, 0, 1);
    }
    out[i].normal = nrm;
    prevNormal = nrm;
  }
}
