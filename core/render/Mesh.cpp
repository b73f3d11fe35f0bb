#include "core/render/Mesh.h"

void Mesh::RecalculateNormals() {
  normals.assign(positions.size(), Vec3(0));
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
    if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
    Vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    if (!math::IsFinite(n)) continue;
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (auto& n : normals) {
    Vec3 u = math::SafeNormalize(n);
    n = (u == Vec3(0)) ? Vec3(0, 1, 0) : u;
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
