/*
 * Rebuilds, empties and checks the arrays of a Mesh. Both editing methods end in MarkChanged so
 * that a version comparison reveals the edit; IsValid only reads.
 */
#include "core/render/Mesh.h"

#include <cmath>

void Mesh::RecalculateNormals() {
  // Hot in the mesh slicer: one pass over the triangles, one over the
  // vertices, no calls out of line.
  const size_t nv = positions.size();
  // Sized to match positions and zeroed, because the loop below only adds.
  normals.assign(nv, Vec3(0));
  const Vec3* p = positions.data();
  Vec3* acc = normals.data();
  const uint32_t* idx = indices.data();
  const size_t ni = indices.size() - indices.size() % 3;
  for (size_t t = 0; t < ni; t += 3) {
    uint32_t a = idx[t], b = idx[t + 1], c = idx[t + 2];
    if (a >= nv || b >= nv || c >= nv) continue;
    // The cross product is twice the triangle's area long, so leaving it unnormalised gives larger
    // triangles more weight.
    Vec3 n = glm::cross(p[b] - p[a], p[c] - p[a]);
    // One NaN or infinity added here would spoil the normal of each vertex the triangle shares.
    if (!(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z))) continue;
    acc[a] += n;
    acc[b] += n;
    acc[c] += n;
  }
  for (size_t i = 0; i < nv; ++i) {
    Vec3& n = acc[i];
    float len2 = n.x * n.x + n.y * n.y + n.z * n.z;
    // Fails for vertices without a usable triangle and where opposing faces cancel; those point up
    // instead of dividing by zero.
    if (len2 > 1e-24f && std::isfinite(len2)) {
      n *= 1.0f / std::sqrt(len2);
    } else {
      n = Vec3(0, 1, 0);
    }
  }
  MarkChanged();
}

void Mesh::Clear() {
  positions.clear();
  normals.clear();
  uv.clear();
  indices.clear();
  MarkChanged();
}

bool Mesh::IsValid() const {
  if (!normals.empty() && normals.size() != positions.size()) return false;
  if (!uv.empty() && uv.size() != positions.size()) return false;
  if (indices.size() % 3 != 0) return false;
  for (uint32_t i : indices)
    if (i >= positions.size()) return false;
  for (auto& p : positions)
    if (!math::IsFinite(p)) return false;
  for (auto& n : normals)
    if (!math::IsFinite(n)) return false;
  for (auto& t : uv)
    if (!math::IsFinite(t)) return false;
  return true;
}
