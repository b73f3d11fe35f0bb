#pragma once
// The game's maths types and the few conversions it needs on top of GLM.
//
// Frame convention: +x is right, +y is up, +z is forward. A node "looks"
// along its +z axis. Euler angles are in degrees and applied z, then x,
// then y (roll, pitch, yaw), so a yaw of 90 turns +z onto +x.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include <cmath>

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;
using Rgba = glm::vec4;  // r, g, b, a in 0..1

namespace math {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

inline const Vec3 kUp{0, 1, 0};
inline const Vec3 kForward{0, 0, 1};
inline const Vec3 kRight{1, 0, 0};

inline bool IsFinite(float v) { return std::isfinite(v); }
inline bool IsFinite(const Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
inline bool IsFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool IsFinite(const Quat& q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

inline Quat Identity() { return Quat(1, 0, 0, 0); }

// Rotation of `degrees` about `axis` (need not be unit length; a zero axis
// gives the identity).
Quat AngleAxis(float degrees, const Vec3& axis);

// Euler angles in degrees, applied z, then x, then y.
Quat FromEuler(const Vec3& degrees);
// The inverse of FromEuler; each angle in 0..360.
Vec3 ToEuler(const Quat& q);

// The rotation whose +z points along `forward` and whose +y is as close to
// `up` as possible. A zero forward gives the identity; a forward parallel
// to up picks a stable perpendicular.
Quat LookRotation(const Vec3& forward, const Vec3& up = kUp);

// Normalised linear blend of two rotations, t clamped to 0..1, along the
// shorter arc.
Quat Nlerp(const Quat& a, const Quat& b, float t);

// Unit vector of v, or zero when v is (nearly) zero.
Vec3 SafeNormalize(const Vec3& v);
Vec2 SafeNormalize(const Vec2& v);

// Length of each column of the upper 3x3: the scale of a matrix without shear.
Vec3 ScaleOf(const Mat4& m);

// Position, rotation and scale to a matrix.
Mat4 Compose(const Vec3& position, const Quat& rotation, const Vec3& scale);

}  // namespace math
