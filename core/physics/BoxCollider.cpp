/*
 * Stores a box's size and centre and finds the point of the box nearest to a world position. The
 * setters store only finite input and then report the change through ShapeChanged, while
 * ClosestPoint works from the stored values and the node's current transform.
 */
#include "core/physics/BoxCollider.h"

#include "core/platform/Log.h"
#include "core/scene/SceneNode.h"

void BoxCollider::SetSize(const Vec3& size) {
  if (!math::IsFinite(size)) {
    Log::Warning("Non-finite box size refused for node " + Node().Name());
    return;
  }
  size_ = Vec3(std::fabs(size.x), std::fabs(size.y), std::fabs(size.z));
  ShapeChanged();
}

void BoxCollider::SetCenter(const Vec3& center) {
  if (!math::IsFinite(center)) {
    Log::Warning("Non-finite box centre refused for node " + Node().Name());
    return;
  }
  center_ = center;
  ShapeChanged();
}

Vec3 BoxCollider::ClosestPoint(const Vec3& world) const {
  const SceneNode& n = Node();
  const Mat4 m = n.LocalToWorld();
  const Vec3 c = Vec3(m * Vec4(center_, 1));
  const Quat r = n.Rotation();
  const Vec3 s = math::ScaleOf(m);
  const Vec3 half = size_ * Vec3(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)) * 0.5f;
  if (!math::IsFinite(world)) {
    Log::Warning("Closest point to a non-finite point asked of the box on node " + n.Name());
    return c;
  }
  // Only rotation is undone, since half already includes the world scale. With half (1, 1, 1), a
  // local (3, 0, 0) clamps to (1, 0, 0).
  const Vec3 local = glm::inverse(r) * (world - c);
  const Vec3 clamped = glm::clamp(local, -half, half);
  if (clamped == local) return world;  // inside (or on the surface)
  return c + r * clamped;
}
