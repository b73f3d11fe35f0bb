/*
 * Repeats a source mesh along a curve, bending each copy to follow it. OnLateFrame compares the
 * curve and its version with those last built and calls RebuildImmediate on a difference or a set
 * dirty_ flag. A rebuild samples the curve, sorts the source vertices into rings of equal z
 * (PrepareSource), lays one frame per repeat and ring, sizes the output, then writes the repeats
 * and the caps. Each step reads members filled by earlier ones, such as samples_, ringZ_ and
 * frames_, so their order is fixed. Count and scale are taken from channel 0.
 */
#include "core/spline/SplineExtruder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/platform/Log.h"
#include "core/render/MeshFilter.h"
#include "core/scene/SceneNode.h"

// A negative index means channel 0, and missing channels are created. Growing the vector may move
// the channels, so an earlier reference must not be kept; a late write through one would not set
// dirty_ either.
SplineExtruder::Channel& SplineExtruder::GetChannel(int index) {
  index = std::max(index, 0);
  if (size_t(index) >= channels_.size()) channels_.resize(size_t(index) + 1);
  dirty_ = true;
  return channels_[size_t(index)];
}

void SplineExtruder::SetCount(int channel, int count) {
  if (count > kMaxCount) {
    Log::Warning("Spline extruder repeat count " + std::to_string(count) + " clamped to " +
                 std::to_string(kMaxCount));
    count = kMaxCount;
  }
  // A negative count becomes 0, which makes the next rebuild empty the mesh.
  GetChannel(channel).count = std::max(count, 0);
}

void SplineExtruder::SetScale(int channel, Vec2 scale) {
  if (!math::IsFinite(scale)) {
    Log::Warning("Spline extruder refused a scale that is not a finite number");
    return;
  }
  GetChannel(channel).scale = scale;
}

namespace {
// Unit vector of v, or zero when it has no usable length.
inline Vec3 Unit(const Vec3& v) {
  const float l2 = glm::dot(v, v);
  // The limits apply to the squared length, so 1e-24 stands for a length of 1e-12. The negated
  // comparisons turn away NaN as well.
  if (!(l2 > 1e-24f) || !(l2 < std::numeric_limits<float>::max())) return Vec3(0);
  return v * (1.0f / std::sqrt(l2));
}
}  // namespace

// An explicitly set curve wins; otherwise a Spline on the same node is used.
Spline* SplineExtruder::Curve() const {
  if (Spline* s = spline.Get()) return s;
  return Node().GetComponent<Spline>();
}

void SplineExtruder::OnCloned(const CloneMap& map) { map.Remap(spline); }

void SplineExtruder::OnLateFrame() {
  const Spline* curve = Curve();
  // The pointer is compared as well as the version, since two curves can have the same version
  // number.
  if (dirty_ || curve != builtCurve_ || (curve && curve->Version() != builtVersion_)) RebuildImmediate();
}

void SplineExtruder::PrepareSource() {
  const Mesh& src = *source;
  // The vertex count is checked too, because vertexRing_ is indexed by source vertex.
  if (preparedSource_ == &src && preparedVersion_ == src.Version() && vertexRing_.size() == src.positions.size())
    return;
  preparedSource_ = &src;
  preparedVersion_ = src.Version();
  sourceUsable_ = src.IsValid();
  if (!sourceUsable_) Log::Warning("Spline extruder refused its source mesh: it is not a valid mesh");

  zMin_ = 0;
  zMax_ = 0;
  bool any = false;
  for (const Vec3& p : src.positions) {
    if (!math::IsFinite(p)) continue;
    zMin_ = any ? std::min(zMin_, p.z) : p.z;
    zMax_ = any ? std::max(zMax_, p.z) : p.z;
    any = true;
  }
  // The tolerance grows with the mesh: a depth of 200 gives 0.002, while a depth of 0.5 falls to
  // the floor of 1e-5.
  const float tol = std::max(1e-5f, (zMax_ - zMin_) * 1e-5f);
  ringZ_.clear();
  for (const Vec3& p : src.positions)
    if (math::IsFinite(p)) ringZ_.push_back(p.z);
  std::sort(ringZ_.begin(), ringZ_.end());
  std::vector<float> unique;
  // Each z is compared with the first value of its ring, not with its neighbour, so a run of close
  // values cannot stretch one ring without limit.
  for (float z : ringZ_)
    if (unique.empty() || z - unique.back() > tol) unique.push_back(z);
  ringZ_ = std::move(unique);
  // Keeps at least one ring, so that size() - 1 below cannot wrap.
  if (ringZ_.empty()) ringZ_.push_back(0);

  vertexRing_.resize(src.positions.size());
  for (size_t v = 0; v < src.positions.size(); ++v) {
    const float z = math::IsFinite(src.positions[v]) ? src.positions[v].z : zMin_;
    // Searching from z - tol finds the ring that took this z in: with rings at 0 and 1 and a
    // tolerance of 1e-5, z = 1.000005 lands in ring 1. Non-finite vertices go to the lowest ring.
    auto it = std::lower_bound(ringZ_.begin(), ringZ_.end(), z - tol);
    vertexRing_[v] = uint32_t(std::min<size_t>(size_t(it - ringZ_.begin()), ringZ_.size() - 1));
  }

  // Groups the vertices by ring with a counting sort. For vertexRing_ 0, 1, 0 the counts become
  // starts 0, 2, 3 and ringVertices_ becomes 0, 2, 1; ring j fills the places from ringStart_[j]
  // up to ringStart_[j + 1].
  ringStart_.assign(ringZ_.size() + 1, 0);
  for (uint32_t r : vertexRing_) ringStart_[r + 1]++;
  for (size_t j = 0; j < ringZ_.size(); ++j) ringStart_[j + 1] += ringStart_[j];
  ringVertices_.resize(vertexRing_.size());
  {
    // A copy of the starts serves as write positions, leaving ringStart_ intact for WriteRepeats.
    std::vector<uint32_t> fill(ringStart_.begin(), ringStart_.end() - 1);
    for (uint32_t v = 0; v < vertexRing_.size(); ++v) ringVertices_[fill[vertexRing_[v]]++] = v;
  }

  // The outline of each end, ordered by angle about the axis, seam
  // duplicates removed.
  auto outline = [&](uint32_t ring, std::vector<uint32_t>& out) {
    out.clear();
    // A flat source has one ring for both ends and so gets no caps.
    if (ringZ_.size() < 2) return;
    for (uint32_t v = 0; v < vertexRing_.size(); ++v)
      if (vertexRing_[v] == ring && math::IsFinite(src.positions[v])) out.push_back(v);
    auto angle = [&](uint32_t v) { return std::atan2(src.positions[v].y, src.positions[v].x); };
    // Ascending atan2 runs counter-clockwise about +z, which the winding in WriteCaps relies on.
    // It follows the real outline only if each direction from the axis meets that outline once.
    std::sort(out.begin(), out.end(), [&](uint32_t a, uint32_t b) { return angle(a) < angle(b); });
    std::vector<uint32_t> kept;
    for (uint32_t v : out) {
      const Vec2 p(src.positions[v]);
      bool dup = false;
      for (uint32_t k : kept) dup = dup || glm::length(Vec2(src.positions[k]) - p) < 1e-6f;
      if (!dup) kept.push_back(v);
    }
    // Fewer than three corners enclose no area. One empty outline is enough for RebuildImmediate
    // to leave out both caps.
    out = kept.size() >= 3 ? std::move(kept) : std::vector<uint32_t>{};
  };
  outline(0, capStart_);
  outline(uint32_t(ringZ_.size() - 1), capEnd_);
}

void SplineExtruder::RebuildImmediate() {
  ++builds_;
  // Cleared up front, with the curve and version recorded even if sampling fails, so a curve that
  // yields nothing is not tried again each frame.
  dirty_ = false;
  Spline* curve = Curve();
  builtCurve_ = curve;
  builtVersion_ = curve ? curve->Version() : 0;

  Mesh& out = OwnMesh();
  // Clamped again because GetChannel hands out a writable channel, whose count can bypass
  // SetCount.
  const int count = std::clamp(channels_.empty() ? 0 : channels_[0].count, 0, kMaxCount);
  float length = 0;
  if (!SampleCurve(curve, count, length)) {
    out.Clear();
    return;
  }
  const float extent = zMax_ - zMin_;
  // Stretch along the curve, for the normals.
  const float stretch = extent > 1e-6f ? (length / float(count)) / extent : 1.0f;
  LayFrames(count, length, stretch);
  const bool caps = capEnds && !capStart_.empty() && !capEnd_.empty();
  SizeMesh(out, count, caps);
  WriteRepeats(out, count, stretch);
  if (caps) WriteCaps(out, count);
  out.MarkChanged();
}

Mesh& SplineExtruder::OwnMesh() {
  MeshFilter* filter = Node().GetComponent<MeshFilter>();
  if (!filter) filter = &Node().AddComponent<MeshFilter>();
  // Never write into a mesh that someone else holds: a copy that took a
  // built mesh over keeps it as it was.
  if (!filter->mesh || filter->mesh.use_count() > 1) filter->mesh = std::make_shared<Mesh>();
  return *filter->mesh;
}

bool SplineExtruder::SampleCurve(Spline* curve, int count, float& length) {
  // Stopping at a count of 0 also protects the later divisions by count.
  if (!curve || !source || source->positions.empty() || count == 0) return false;
  PrepareSource();
  if (!sourceUsable_) return false;
  curve->SampleInto(samplesPerSpan, samples_);
  length = samples_.empty() ? 0.0f : samples_.back().distance;
  return samples_.size() >= 2 && length > 1e-6f && std::isfinite(length);
}

void SplineExtruder::LayFrames(int count, float length, float sz) {
  // Channel 0 exists here: the count above 0 was read from it.
  const Vec2 scale = channels_[0].scale;
  const size_t rings = ringZ_.size();
  const float extent = zMax_ - zMin_;
  const float repeatLength = length / float(count);

  // One frame per repeat and source ring. Distances only grow, so one
  // cursor walks the samples once.
  frames_.resize(size_t(count) * rings);
  size_t cursor = 0;
  const size_t last = samples_.size() - 1;
  for (int r = 0; r < count; ++r) {
    for (size_t j = 0; j < rings; ++j) {
      const float u = extent > 1e-6f ? (ringZ_[j] - zMin_) / extent : 0.0f;
      // With length 10 and 5 repeats, the ring halfway through repeat 2 lies at (2 + 0.5) * 2 = 5.
      // The min keeps rounding from stepping past the end.
      const float s = std::min((float(r) + u) * repeatLength, length);
      while (cursor + 1 < last && samples_[cursor + 1].distance <= s) ++cursor;
      // The cursor stops one short of the last sample, so a and b are two neighbours around s.
      const Spline::Sample& a = samples_[cursor];
      const Spline::Sample& b = samples_[std::min(cursor + 1, last)];
      const float span = b.distance - a.distance;
      const float f = span > 1e-9f ? std::clamp((s - a.distance) / span, 0.0f, 1.0f) : 0.0f;
      Frame& fr = frames_[size_t(r) * rings + j];
      fr.position = glm::mix(a.position, b.position, f);
      Vec3 fwd = Unit(glm::mix(a.tangent, b.tangent, f));
      // Opposite tangents can cancel in the mix; the nearer sample's direction is used then.
      if (fwd == Vec3(0)) fwd = f < 0.5f ? a.tangent : b.tangent;
      Vec3 up = glm::mix(a.normal, b.normal, f);
      const float along = glm::dot(up, fwd);
      if (!(std::fabs(along) < 1e-6f && std::fabs(glm::dot(up, up) - 1) < 1e-6f)) up = Unit(up - along * fwd);
      if (up == Vec3(0)) up = a.normal;
      // Unit already: up is perpendicular to fwd (or the curve has no
      // direction here and both may be zero).
      const Vec3 right = glm::cross(up, fwd);
      const float size = a.size + (b.size - a.size) * f;
      const float sx = size * scale.x, sy = size * scale.y;
      fr.sx = sx;
      fr.sy = sy;
      fr.forward = fwd;
      fr.upUnit = up;
      fr.right = right;
      fr.across = right * sx;
      fr.up = up * sy;
      // Normals scale by the product of the other two axes, which is the inverse scale without a
      // division, so size 0 gives no infinities. With sx 2, sy 1 and sz 1 the weights are 1, 2, 2:
      // the normal leans away from the stretched axis.
      fr.normalX = right * (sy * sz);
      fr.normalY = up * (sx * sz);
      fr.normalZ = fwd * (sx * sy);
    }
  }
}

void SplineExtruder::SizeMesh(Mesh& out, int count, bool caps) const {
  const Mesh& src = *source;
  const size_t nv = src.positions.size();
  // Indices left over after the last whole triangle are dropped: 10 become 9.
  const size_t ni = src.indices.size() - src.indices.size() % 3;
  // Each cap has its own outline vertices plus a centre, so its flat normals are not shared with
  // the walls. Two outlines of 4 take 10 vertices and 24 indices.
  const size_t capVerts = caps ? capStart_.size() + capEnd_.size() + 2 : 0;
  const size_t capIdx = caps ? 3 * (capStart_.size() + capEnd_.size()) : 0;
  const size_t totalV = nv * size_t(count) + capVerts;
  // Sized once and written in place: a rebuild of the same size touches
  // no allocation and zeroes nothing.
  out.positions.resize(totalV);
  out.normals.resize(totalV);
  out.uv.resize(totalV);
  out.indices.resize(ni * size_t(count) + capIdx);
}

bool SplineExtruder::UniformNormals(const Vec3* srcNrm, size_t nv, float sz) {
  // When the cross-section scale is the same everywhere (the usual case:
  // every point of one size), the normal of a source vertex has the same
  // coefficients in every frame, so it is worked out once per vertex.
  bool uniform = true;
  for (const Frame& fr : frames_) uniform = uniform && fr.sx == frames_[0].sx && fr.sy == frames_[0].sy;
  if (!uniform) return false;
  const float sx = frames_[0].sx, sy = frames_[0].sy;
  normalCoef_.resize(nv);
  for (size_t v = 0; v < nv; ++v) {
    const Vec3 n = srcNrm[v];
    // These are the weights of normalX, normalY and normalZ in LayFrames. Normalizing here
    // suffices because the frame's axes are perpendicular unit vectors, and turning keeps the
    // length.
    Vec3 c = Unit(Vec3(n.x * sy * sz, n.y * sx * sz, n.z * sx * sy));
    // If the scaled normal vanishes, the unscaled one is tried, then the cross-section's up.
    if (c == Vec3(0)) c = Unit(n);
    if (c == Vec3(0)) c = Vec3(0, 1, 0);
    normalCoef_[v] = c;
  }
  return true;
}

void SplineExtruder::WriteRepeats(Mesh& out, int count, float sz) {
  const Mesh& src = *source;
  const size_t rings = ringZ_.size();
  const size_t nv = src.positions.size();
  const size_t ni = src.indices.size() - src.indices.size() % 3;
  const bool hasUv = src.uv.size() == nv;
  // A source without normals gets the cross-section's up as every normal.
  if (src.normals.size() != nv) sourceNormals_.assign(nv, Vec3(0));
  const Vec3* srcNrm = src.normals.size() == nv ? src.normals.data() : sourceNormals_.data();
  const Vec3* srcPos = src.positions.data();
  const uint32_t* ring = vertexRing_.data();
  const bool uniform = UniformNormals(srcNrm, nv, sz);
  for (int r = 0; r < count; ++r) {
    const Frame* ringFrames = &frames_[size_t(r) * rings];
    const size_t base = size_t(r) * nv;
    Vec3* outPos = out.positions.data() + base;
    Vec3* outNrm = out.normals.data() + base;
    if (uniform) {
      const Vec3* coef = normalCoef_.data();
      // Ring by ring, with the frame held in locals: the stores below are
      // floats too, and would otherwise force the frame to be re-read for
      // every vertex.
      for (size_t j = 0; j < rings; ++j) {
        const Frame fr = ringFrames[j];
        const uint32_t* it = ringVertices_.data() + ringStart_[j];
        const uint32_t* end = ringVertices_.data() + ringStart_[j + 1];
        for (; it != end; ++it) {
          const uint32_t v = *it;
          const Vec3 p = srcPos[v];
          const Vec3 c = coef[v];
          // p.z is absent because it already chose the ring and thereby the frame.
          outPos[v] = fr.position + fr.across * p.x + fr.up * p.y;
          outNrm[v] = fr.right * c.x + fr.upUnit * c.y + fr.forward * c.z;
        }
      }
    } else {
      for (size_t v = 0; v < nv; ++v) {
        // Sizes differ between frames here, so each normal is scaled and normalized by itself.
        const Frame& fr = ringFrames[ring[v]];
        const Vec3 p = srcPos[v];
        const Vec3 n = srcNrm[v];
        outPos[v] = fr.position + fr.across * p.x + fr.up * p.y;
        Vec3 wn = fr.normalX * n.x + fr.normalY * n.y + fr.normalZ * n.z;
        const float l2 = glm::dot(wn, wn);
        if (l2 > 1e-24f && l2 < std::numeric_limits<float>::max()) {
          wn *= 1.0f / std::sqrt(l2);
        } else {
          // A cross-section of size 0: the source normal, unstretched.
          wn = Unit(fr.right * n.x + fr.upUnit * n.y + fr.forward * n.z);
          if (wn == Vec3(0)) wn = fr.upUnit;
        }
        outNrm[v] = wn;
      }
    }
    if (hasUv) std::copy(src.uv.begin(), src.uv.end(), out.uv.begin() + std::ptrdiff_t(base));
    else std::fill_n(out.uv.begin() + std::ptrdiff_t(base), nv, Vec2(0));
    // Each repeat refers to its own block of vertices: with 100 source vertices, index 7 becomes
    // 207 in repeat 2.
    const uint32_t off = uint32_t(base);
    // Indices are in range: the source passed Mesh::IsValid.
    const uint32_t* srcIdx = src.indices.data();
    uint32_t* dst = out.indices.data() + size_t(r) * ni;
    for (size_t i = 0; i < ni; ++i) dst[i] = srcIdx[i] + off;
  }
}

void SplineExtruder::WriteCaps(Mesh& out, int count) {
  const Mesh& src = *source;
  const size_t rings = ringZ_.size();
  const size_t nv = src.positions.size();
  const size_t ni = src.indices.size() - src.indices.size() % 3;
  // Caps are written straight after the last repeat, in the room SizeMesh added for them.
  size_t v = nv * size_t(count);
  size_t t = ni * size_t(count);
  auto cap = [&](const Frame& fr, const std::vector<uint32_t>& outline, bool start) {
    const Vec3 normal = start ? -fr.forward : fr.forward;
    const uint32_t centre = uint32_t(v);
    out.positions[v] = fr.position;
    out.normals[v] = normal;
    out.uv[v] = Vec2(0.5f);
    ++v;
    const uint32_t first = uint32_t(v);
    for (uint32_t sv : outline) {
      const Vec3& p = src.positions[sv];
      // The same formula as in WriteRepeats, so the rim of the cap coincides with the end of the
      // wall.
      out.positions[v] = fr.position + fr.across * p.x + fr.up * p.y;
      out.normals[v] = normal;
      // Cross-section coordinates moved by half, which puts the axis at the centre vertex's 0.5,
      // 0.5.
      out.uv[v] = Vec2(p) + Vec2(0.5f);
      ++v;
    }
    const uint32_t m = uint32_t(outline.size());
    for (uint32_t k = 0; k < m; ++k) {
      // The modulo closes the fan: with 4 corners the last triangle joins corner 3 to corner 0.
      const uint32_t a = first + k, b = first + (k + 1) % m;
      // The outline runs counter-clockwise about +z: the start cap
      // faces backward, the end cap forward.
      out.indices[t++] = centre;
      out.indices[t++] = start ? b : a;
      out.indices[t++] = start ? a : b;
    }
  };
  cap(frames_[0], capStart_, true);
  // The last ring of the last repeat; count is at least 1 here, so the subtraction holds.
  cap(frames_[size_t(count - 1) * rings + (rings - 1)], capEnd_, false);
}
