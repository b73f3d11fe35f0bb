/*
 * Converts angles, turns plane vectors, estimates where a projectile meets a target and ranks list
 * entries. The functions work independently, except that RotateVector takes its angle through
 * EulerToRadian.
 */
#include "meshslice/MathG.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

float MathG::pi = 3.1415927f;
float MathG::phi = 1.618f;
float MathG::G = 9.81f;

float MathG::EulerToRadian(float angle) { return (pi * angle) / 180.0f; }

float MathG::RadianToEuler(float radians) { return (radians * 180.0f) / 3.1415927f; }

Vec2 MathG::RotateVector(Vec2 vector, float eulerAngle) {
  float r = EulerToRadian(eulerAngle);
  float m = std::sqrt(vector.x * vector.x + vector.y * vector.y);
  float alpha = std::acos(vector.x / m);
  // acos covers only 0 to pi, so a vector below the x axis takes the mirrored angle: (0, -1) gives
  // 90 degrees, then 270, and a turn by 90 lands on (1, 0).
  if (vector.y < 0) alpha = (pi + pi) - alpha;
  return {m * std::cos(r + alpha), m * std::sin(r + alpha)};
}

Vec3 MathG::CollisionPointOfPRojectile(Vec3 TargetPos, Vec3 TargetVelocity, Vec3 ShooterPos, float BulletVelocity) {
  float dx = TargetPos.x - ShooterPos.x;
  float dz = TargetPos.z - ShooterPos.z;
  // a, b and c are the coefficients of a*t*t + b*t + c = 0, which equates the target's squared x-z
  // distance from the shooter at time t with the square of BulletVelocity * t.
  float a = TargetVelocity.x * TargetVelocity.x + TargetVelocity.z * TargetVelocity.z - BulletVelocity * BulletVelocity;
  float b = TargetVelocity.x * (2 * dx) + TargetVelocity.z * (2 * dz);
  float c = dx * dx + dz * dz;
  float disc = b * b + a * (c * -4.0f);
  float root = std::sqrt(disc);
  float t = std::fabs((root - b) / (2 * a));
  return TargetPos + TargetVelocity * t;
}

int MathG::RankOf(int i, const std::vector<float>& nums) {
  if (i < 0 || size_t(i) >= nums.size())
    throw std::out_of_range("MathG::RankOf: position " + std::to_string(i) + " outside a list of " +
                            std::to_string(nums.size()));
  // A total order (NaN below everything) so that sorting stays well defined
  // whatever the list holds.
  auto less = [](float x, float y) { return x < y || (std::isnan(x) && !std::isnan(y)); };
  // NaN never equals itself, so without the second test a NaN entry would not be found in the
  // sorted copy.
  auto same = [](float x, float y) { return x == y || (std::isnan(x) && std::isnan(y)); };
  std::vector<float> sorted(nums);
  std::sort(sorted.begin(), sorted.end(), less);
  std::reverse(sorted.begin(), sorted.end());
  float v = nums[size_t(i)];
  for (size_t k = 0; k < sorted.size(); ++k)
    if (same(sorted[k], v)) return int(k);
  return -1;  // unreachable: v itself is in the copy
}
