/*
 * Converts between angles, quaternions and matrices, and builds unit vectors without dividing by a
 * near-zero length. Angles stay in degrees at the interface and become radians only around the
 * trigonometry. ToEuler undoes the rotation order of FromEuler and folds each angle through
 * Wrap360.
 */
#include "core/math/Math.h"

namespace math {

Quat AngleAxis(float degrees, const Vec3& axis) {
  float len = glm::length(axis);
  if (!(len > 1e-12f)) return Identity();
  return glm::angleAxis(degrees * kDeg2Rad, axis / len);
}

Quat FromEuler(const Vec3& d) {
  return AngleAxis(d.y, kUp) * AngleAxis(d.x, kRight) * AngleAxis(d.z, kForward);
}

static float Wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  // A tiny negative such as -1e-6 rounds to exactly 360 when 360 is added in float, so this brings
  // it back to 0.
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

Vec3 ToEuler(const Quat& qIn) {
  // R = Ry * Rx * Rz. The matrix entries give:
  //   m[2][1] (row 1, col 2) = -sin(x)
  Quat q = glm::normalize(qIn);
  glm::mat3 m = glm::mat3_cast(q);  // column major: m[col][row]
  float sx = -m[2][1];
  sx = glm::clamp(sx, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  if (std::fabs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: put everything into y.
    z = 0;
    // With z at 0 the first column is (cos y, 0, -sin y) whatever x is, so y can still be read
    // from it.
    y = std::atan2(-m[0][2], m[0][0]);
  }
  return {Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg)};
}

Quat LookRotation(const Vec3& forwardIn, const Vec3& upIn) {
  float fl = glm::length(forwardIn);
  if (!(fl > 1e-9f)) return Identity();
  Vec3 f = forwardIn / fl;
  Vec3 up = upIn;
  Vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) {
    // Forward parallel to up: any perpendicular will do, keep it stable.
    up = std::fabs(f.x) < 0.9f ? Vec3(1, 0, 0) : Vec3(0, 0, 1);
    r = glm::cross(up, f);
  }
  r = glm::normalize(r);
  Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);
  return glm::normalize(glm::quat_cast(m));
}

Quat Nlerp(const Quat& a, const Quat& bIn, float t) {
  t = glm::clamp(t, 0.0f, 1.0f);
  Quat b = bIn;
  // b and -b are the same rotation, so the sign nearer to a is the one blended.
  if (glm::dot(a, b) < 0) b = -b;
  Quat r(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
  float len = glm::length(r);
  if (!(len > 1e-12f)) return a;
  return r / len;
}

Vec3 SafeNormalize(const Vec3& v) {
  float l = glm::length(v);
  if (!(l > 1e-12f) || !std::isfinite(l)) return Vec3(0);
  return v / l;
}

Vec2 SafeNormalize(const Vec2& v) {
  float l = glm::length(v);
  if (!(l > 1e-12f) || !std::isfinite(l)) return Vec2(0);
  return v / l;
}

// A negative scale comes back positive, since only lengths are read.
Vec3 ScaleOf(const Mat4& m) {
  return {glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))};
}

Mat4 Compose(const Vec3& p, const Quat& r, const Vec3& s) {
  Mat4 m = glm::mat4_cast(r);
  // Scaling columns rather than rows applies the scale before the rotation.
  m[0] *= s.x;
  m[1] *= s.y;
  m[2] *= s.z;
  m[3] = Vec4(p, 1);
  return m;
}

}  // namespace math
