#pragma once
// Lays a source mesh along a curve, repeated, and writes the result into
// the node's MeshFilter.
//
// The source mesh's +z axis runs along the curve: its extent in z is
// stretched to one repeat's share of the curve, and its x and y become the
// cross-section, scaled by the curve's size there (interpolated between
// control points) and by the channel's scale, with y along the point
// normal. Channel 0 covers the whole curve with `count` repeats of equal
// arc length; further channels hold settings only and lay nothing.
//
// Contract:
// - RebuildImmediate() rebuilds at once. Otherwise a change of the curve,
//   the channels or the source is picked up in the next late-frame hook.
// - The mesh written is never one that another holder shares: when the
//   node's current mesh is held elsewhere (a copy took it over) a new mesh
//   is made, so whoever took a built mesh keeps its shape.
// - A curve of zero length, no source (or one with non-finite numbers or
//   indices out of range, refused with a warning), or a count of 0 gives
//   an empty mesh. Every number written is finite.

#include <cstdint>
#include <vector>

#include "core/render/Mesh.h"
#include "core/scene/Component.h"
#include "core/spline/Spline.h"

class MeshFilter;

class SplineExtruder final : public Component {
  INKFIST_COMPONENT(SplineExtruder)
 public:
  struct Channel {
    int count = 1;       // repeats of the source along the curve
    Vec2 scale{1, 1};    // cross-section scale on top of the point size
  };

  SplineExtruder() = default;
  // Copies the settings only; the copy rebuilds on its own.
  SplineExtruder(const SplineExtruder& o)
      : Component(o),
        spline(o.spline),
        source(o.source),
        capEnds(o.capEnds),
        samplesPerSpan(o.samplesPerSpan),
        channels_(o.channels_) {}

  // The curve that feeds this extruder; none means the curve on this node.
  Ref<Spline> spline;
  // The mesh repeated along the curve; none (the default) gives an empty
  // mesh.
  MeshPtr source;
  // Closes both ends of the whole extrusion with flat caps.
  bool capEnds = true;
  // Curve samples per span between two control points.
  int samplesPerSpan = 4;

  // A repeat count above this is clamped (with a warning), so one rebuild
  // stays bounded whatever a caller asks.
  static constexpr int kMaxCount = 20000;

  int ChannelCount() const { return static_cast<int>(channels_.size()); }
  // Adds channels up to `index` as needed. Handing out the channel counts
  // as a change: the next update rebuilds.
  Channel& GetChannel(int index);
  void SetCount(int channel, int count);
  void SetScale(int channel, Vec2 scale);

  void RebuildImmediate();
  // The number of rebuilds so far.
  uint64_t BuildCount() const { return builds_; }

  void OnCloned(const CloneMap& map) override;

 protected:
  void OnLateFrame() override;

 private:
  Spline* Curve() const;
  void PrepareSource();

  // The stages of a rebuild, in order. A stage reads what the ones before
  // it left in the members below.
  // The node's mesh, made anew when another holder shares it.
  Mesh& OwnMesh();
  // Analyses the source and samples the curve; false when there is
  // nothing to lay (the mesh stays empty), else the curve's `length`.
  bool SampleCurve(Spline* curve, int count, float& length);
  // One frame per repeat and source ring; `stretch` is the source's
  // stretch along the curve, which the normals undo.
  void LayFrames(int count, float length, float stretch);
  void SizeMesh(Mesh& out, int count, bool caps) const;
  // The repeats' vertices, normals, texture coordinates and indices.
  void WriteRepeats(Mesh& out, int count, float stretch);
  // Works out each source normal's coefficients once when every frame has
  // the same cross-section scale; false (nothing worked out) otherwise.
  bool UniformNormals(const Vec3* srcNrm, size_t nv, float stretch);
  // The flat caps after the repeats, start then end.
  void WriteCaps(Mesh& out, int count);

  std::vector<Channel> channels_{Channel{}};
  uint64_t builtVersion_ = 0;     // curve version of the last build
  const Spline* builtCurve_ = nullptr;
  bool dirty_ = true;
  uint64_t builds_ = 0;

  // Source analysis, cached while the source pointer and version stay.
  const Mesh* preparedSource_ = nullptr;
  uint64_t preparedVersion_ = 0;
  bool sourceUsable_ = false;  // finite numbers, indices in range
  float zMin_ = 0, zMax_ = 1;
  std::vector<float> ringZ_;          // distinct z values, ascending
  std::vector<uint32_t> vertexRing_;  // ring of each source vertex
  std::vector<uint32_t> ringStart_;   // ring j's vertices: ringVertices_[ringStart_[j]..ringStart_[j+1])
  std::vector<uint32_t> ringVertices_;

  std::vector<uint32_t> capStart_;    // source vertices closing the start, by angle
  std::vector<uint32_t> capEnd_;      // and the end

  // Where one source ring lands: the point on the curve, the cross-section
  // axes already scaled, and the axes that carry normals (the inverse
  // transpose of the stretch, up to a common factor).
  struct Frame {
    Vec3 position, across, up;
    Vec3 normalX, normalY, normalZ;
    Vec3 right, upUnit, forward;
    float sx, sy;
  };
  std::vector<Spline::Sample> samples_;
  std::vector<Frame> frames_;
  std::vector<Vec3> sourceNormals_;
  std::vector<Vec3> normalCoef_;     // per source vertex, in frame axes  // stands in for a source without normals
};
