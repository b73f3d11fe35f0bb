#include "armbuild/ArmSegment.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace ArmSegment {

MeshPtr Rounded(int sides) {
  sides = std::clamp(sides, 3, 64);
  // The profile along z: a bead, widest at the middle, narrower where
  // repeats meet, so a row of them reads as a jointed, rounded arm.
  static const float kZ[] = {0.0f, 0.3f, 0.7f, 1.0f};
  static const float kR[] = {0.42f, 0.5f, 0.5f, 0.42f};
  constexpr int kRings = 4;
  auto mesh = std::make_shared<Mesh>();
  // Arms are flat-coloured: no seam vertex is spent on the uv wrap.
  const int perRing = sides;
  for (int j = 0; j < kRings; ++j) {
    const int jp = std::max(j - 1, 0), jn = std::min(j + 1, kRings - 1);
    const float slope = (kR[jn] - kR[jp]) / (kZ[jn] - kZ[jp]);
    for (int k = 0; k < perRing; ++k) {
      const float a = 2.0f * math::kPi * float(k) / float(sides);
      const float c = std::cos(a), s = std::sin(a);
      mesh->positions.push_back({kR[j] * c, kR[j] * s, kZ[j]});
      mesh->normals.push_back(glm::normalize(Vec3(c, s, -slope)));
      mesh->uv.push_back({float(k) / float(sides), kZ[j]});
    }
  }
  for (int j = 0; j + 1 < kRings; ++j) {
    for (int k = 0; k < sides; ++k) {
      const uint32_t v00 = uint32_t(j * perRing + k), v01 = uint32_t(j * perRing + (k + 1) % sides);
      const uint32_t v10 = v00 + uint32_t(perRing), v11 = v01 + uint32_t(perRing);
      mesh->indices.insert(mesh->indices.end(), {v00, v01, v10, v01, v11, v10});
    }
  }
  mesh->MarkChanged();
  return mesh;
}

}  // namespace ArmSegment
