/*
 * Tests the spark pool by itself, then the whole way from a push event through the pool to the
 * quads handed to drawing. Under floods the pool must keep its fixed slots and the quad array its
 * storage, and input that is not finite must leave no trace in either.
 */
#include "effects/HitSparks.h"

#include <cmath>

#include "core/platform/Random.h"
#include "core/render/Camera.h"
#include "core/render/QuadBatch.h"
#include "effects/EffectsFixture.h"

namespace {

TEST(SparkPool, FloodStaysInItsSlotsAndEveryoneBurnsOut) {
  SparkPool pool(64);
  Random looks(3);
  const SparkPool::Spark* storage = &pool[0];
  SparkPool::BurstDef def;
  def.count = 1000;  // more than the pool in one burst
  pool.Burst(def, looks);
  EXPECT_EQ(pool.Live(), 64u);
  for (int i = 0; i < 500; ++i) {
    def.at = Vec3(float(i), 0, 0);
    def.count = 30;
    pool.Burst(def, looks);
    pool.Update(1.0f / 60, Vec3(0, -18, 0));
    ASSERT_LE(pool.Live(), pool.Capacity());
  }
  EXPECT_EQ(pool.Capacity(), 64u);
  EXPECT_EQ(&pool[0], storage);
  // The newest burst made it in: replaced sparks were the oldest ones.
  int newest = 0;
  // Bursts start at x = 0 to 499, one unit apart, so x above 490 picks out the latest few; 30 is
  // the size of one burst.
  for (size_t i = 0; i < pool.Live(); ++i) newest += pool[i].position.x > 490;
  EXPECT_GE(newest, 30);
  // Two seconds of updates with no new burst must empty the pool.
  for (int i = 0; i < 120; ++i) pool.Update(1.0f / 60, Vec3(0));
  EXPECT_EQ(pool.Live(), 0u);
}

TEST(SparkPool, RefusesBurstsThatAreNotNumbers) {
  SparkPool pool(16);
  Random looks(3);
  SparkPool::BurstDef def;
  def.at = Vec3(NAN, 0, 0);
  pool.Burst(def, looks);
  def.at = Vec3(0);
  def.speed = INFINITY;
  pool.Burst(def, looks);
  def.speed = 5;
  def.count = -3;
  pool.Burst(def, looks);
  // One check covers all three bursts, as no update runs in between that could remove a spark.
  // Each bad value is put right before the next is set, so every burst is refused for one reason
  // only.
  EXPECT_EQ(pool.Live(), 0u);
}

class HitSparksTest : public EffectsTest {};

TEST_F(HitSparksTest, PushesBurstByStrengthAndFloodsStayBounded) {
  SceneNode& cam = scene().CreateNode("Main Camera");
  cam.SetTag("MainCamera");
  cam.AddComponent<Camera>();
  auto& a = Fighter<AiCharacter>("A", Vec3(0));
  auto& b = Fighter<AiCharacter>("B", Vec3(4, 0, 0));
  auto& sparks = Add<HitSparks>("Sparks");
  Frames(1);
  QuadBatch* batch = sparks.GetComponent<QuadBatch>();
  ASSERT_NE(batch, nullptr);

  Push(a, b, 300, Vec3(2, 0, 0));
  // Read before the frame runs: the pool fills during the push, the quads during the frame.
  const size_t normal = sparks.Pool().Live();
  Frames(1);
  EXPECT_EQ(batch->quads.size(), normal);
  Frames(120);
  EXPECT_TRUE(batch->quads.empty());
  Push(a, b, 1200, Vec3(2, 0, 0));
  EXPECT_GT(sparks.Pool().Live(), normal);
  Push(a, b, NAN);
  Push(a, b, 300, Vec3(NAN));

  // A flood: many hits every frame, for seconds.
  const QuadBatch::Quad* storage = nullptr;
  for (int frame = 0; frame < 180; ++frame) {
    for (int i = 0; i < 20; ++i) Push(a, b, 5000, Vec3(float(i), 0, 0));
    Frames(1);
    ASSERT_LE(batch->quads.size(), HitSparks::kPoolSize);
    // The quad array may still grow in the first two frames; from the third on its address must
    // stay the same.
    if (frame == 1) storage = batch->quads.data();
    if (frame > 1) {
      ASSERT_EQ(batch->quads.data(), storage) << "the quads were allocated again";
    }
  }
  for (const QuadBatch::Quad& q : batch->quads) ASSERT_TRUE(math::IsFinite(q.center));
}

}  // namespace
