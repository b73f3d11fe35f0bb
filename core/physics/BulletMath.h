#pragma once
// Conversions between the game's maths types and Bullet's, and the checks
// that keep non-finite values out of Bullet.

#include <btBulletDynamicsCommon.h>

#include "core/math/Float4.h"
#include "core/math/Math.h"

namespace physics {

inline btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 FromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
// x, y, z in lanes 0 to 2 (a btVector3 keeps a fourth float after them).
inline f4::F4 ToF4(const btVector3& v) { return f4::Load(&v.x()); }

inline bool IsFinite(const btVector3& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}
inline bool IsFinite(const btTransform& t) {
  const btQuaternion q = t.getRotation();
  return IsFinite(t.getOrigin()) && std::isfinite(q.x()) && std::isfinite(q.y()) && std::isfinite(q.z()) &&
         std::isfinite(q.w());
}

}  // namespace physics
