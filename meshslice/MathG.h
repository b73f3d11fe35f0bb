#pragma once
// Small geometry and ranking functions in single precision. Nothing here
// keeps state beyond the three constants.

#include <vector>

#include "core/math/Math.h"

class MathG {
 public:
  MathG() = delete;

  // Assigned once by static initialisation; never written by the game.
  static float pi;   // 3.1415927
  static float phi;  // 1.618, the golden ratio to three decimals
  static float G;    // 9.81 units per second squared

  // Turns `vector` about the origin by `eulerAngle` degrees, counter-clockwise
  // (from +x toward +y) for a positive angle. The zero vector gives NaN in
  // both components.
  static Vec2 RotateVector(Vec2 vector, float eulerAngle);
  static float EulerToRadian(float angle);
  static float RadianToEuler(float radians);
  // Where a target moving at constant velocity meets a projectile of speed
  // `BulletVelocity` fired from `ShooterPos`. The meeting time is solved in
  // the x-z plane only (heights take no part) and is taken as
  // |(sqrt(b*b - 4ac) - b) / 2a|; the result moves the target along all
  // three axes for that time. A projectile too slow to meet gives NaN; one
  // exactly as fast as the target horizontally divides by zero.
  static Vec3 CollisionPointOfPRojectile(Vec3 TargetPos, Vec3 TargetVelocity, Vec3 ShooterPos, float BulletVelocity);
  // Zero-based rank of nums[i] among all entries, largest first; equal values
  // share the smallest rank among them (5, 3, 5 rank 0, 2, 0). NaN entries
  // rank below every number and equal each other. Throws std::out_of_range
  // when i names no entry.
  static int RankOf(int i, const std::vector<float>& nums);
};
