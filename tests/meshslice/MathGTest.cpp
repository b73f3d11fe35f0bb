#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "meshslice/MathG.h"

namespace {

TEST(MathGTest, ConstantsAndAngleConversions) {
  EXPECT_EQ(MathG::pi, 3.1415927f);
  EXPECT_EQ(MathG::phi, 1.618f);
  EXPECT_EQ(MathG::G, 9.81f);
  EXPECT_EQ(MathG::EulerToRadian(180), 3.1415927f);
  EXPECT_EQ(MathG::RadianToEuler(3.1415927f), 180.0f);
  EXPECT_FLOAT_EQ(MathG::EulerToRadian(-90), -3.1415927f / 2);
}

TEST(MathGTest, RotateVectorTurnsCounterClockwiseAndKeepsLength) {
  struct Case {
    Vec2 in;
    float degrees;
    Vec2 out;
  } cases[] = {
      {{1, 0}, 90, {0, 1}},   {{0, -2}, 90, {2, 0}},    {{3, 4}, 180, {-3, -4}},
      {{-1, 0}, 45, {-0.70710677f, -0.70710677f}},      {{0, 1}, -90, {1, 0}},
      {{2, -2}, 0, {2, -2}},
  };
  for (const Case& c : cases) {
    Vec2 r = MathG::RotateVector(c.in, c.degrees);
    EXPECT_NEAR(r.x, c.out.x, 1e-5f) << c.in.x << "," << c.in.y << " by " << c.degrees;
    EXPECT_NEAR(r.y, c.out.y, 1e-5f) << c.in.x << "," << c.in.y << " by " << c.degrees;
    EXPECT_NEAR(glm::length(r), glm::length(c.in), 1e-5f);
  }
  Vec2 zero = MathG::RotateVector({0, 0}, 30);
  EXPECT_TRUE(std::isnan(zero.x));
  EXPECT_TRUE(std::isnan(zero.y));
}

TEST(MathGTest, CollisionPointOfProjectile) {
  // At rest: the target's own position, wherever the shooter is.
  EXPECT_EQ(MathG::CollisionPointOfPRojectile({3, 1, 4}, {0, 0, 0}, {-2, 7, 1}, 5), Vec3(3, 1, 4));
  // Ten units away along x, rising at 1: met after 5 seconds at speed 2.
  Vec3 hit = MathG::CollisionPointOfPRojectile({10, 0, 0}, {0, 1, 0}, {0, 0, 0}, 2);
  EXPECT_NEAR(hit.x, 10, 1e-5f);
  EXPECT_NEAR(hit.y, 5, 1e-5f);
  EXPECT_NEAR(hit.z, 0, 1e-5f);
  // Heights play no part in the meeting time; the shooter's height is unread.
  EXPECT_EQ(MathG::CollisionPointOfPRojectile({10, 50, 0}, {0, 1, 0}, {0, -9, 0}, 2), Vec3(10, 55, 0));
  // Moving across the line of sight (b = 0): t = distance / sqrt(v^2 - u^2) = 10 / sqrt(25 - 9) = 2.5.
  hit = MathG::CollisionPointOfPRojectile({10, 0, 0}, {0, 0, 3}, {0, 0, 0}, 5);
  EXPECT_NEAR(hit.z, 7.5f, 1e-5f);
  // Moving away along x at 1, fired at 3: the size of the negative root,
  // |(sqrt(b^2 - 4ac) - b) / 2a| = |(sqrt(400 + 3200) - 20) / -16| = 2.5.
  hit = MathG::CollisionPointOfPRojectile({10, 0, 0}, {1, 0, 0}, {0, 0, 0}, 3);
  EXPECT_NEAR(hit.x, 12.5f, 1e-4f);
  // Too slow to meet: not a number.
  hit = MathG::CollisionPointOfPRojectile({10, 0, 0}, {0, 0, 5}, {0, 0, 0}, 1);
  EXPECT_TRUE(std::isnan(hit.x));
}

TEST(MathGTest, RankOfCountsFromTheLargestAndSharesTies) {
  EXPECT_EQ(MathG::RankOf(0, {5, 3, 5}), 0);
  EXPECT_EQ(MathG::RankOf(1, {5, 3, 5}), 2);
  EXPECT_EQ(MathG::RankOf(2, {5, 3, 5}), 0);
  const std::vector<float> distinct = {0.5f, -2, 9, 4};
  EXPECT_EQ(MathG::RankOf(2, distinct), 0);
  EXPECT_EQ(MathG::RankOf(1, distinct), 3);
  EXPECT_EQ(MathG::RankOf(3, distinct), 1);
  EXPECT_EQ(distinct, (std::vector<float>{0.5f, -2, 9, 4}));  // the argument is not sorted
  EXPECT_THROW(MathG::RankOf(4, distinct), std::out_of_range);
  EXPECT_THROW(MathG::RankOf(-1, distinct), std::out_of_range);
  EXPECT_THROW(MathG::RankOf(0, {}), std::out_of_range);
  // NaN entries rank last and never upset the ordering of the rest.
  const std::vector<float> odd = {NAN, 1, NAN, 7};
  EXPECT_EQ(MathG::RankOf(3, odd), 0);
  EXPECT_EQ(MathG::RankOf(1, odd), 1);
  EXPECT_EQ(MathG::RankOf(0, odd), 2);
}

}  // namespace
