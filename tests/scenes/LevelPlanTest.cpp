/*
 * Checks how a level number becomes a plan, first as bare numbers and then in the arena scene
 * built from it. The first test compares LevelPlan::For with a table and with two rules that hold
 * over a run of levels. The second stores a level, loads the scene and compares the fighters,
 * tiles and label it finds with the plan for that same number. The level has to be stored before
 * the load, because the load builds the arena.
 */
#include <gtest/gtest.h>

#include <set>

#include "arena/CrumblingFloor.h"
#include "arena/Destroyer.h"
#include "core/ui/UIText.h"
#include "fighters/AiCharacter.h"
#include "fighters/PlayerCharacter.h"
#include "match/UiManager.h"
#include "scenes/LevelPlan.h"
#include "support/TestEngine.h"

namespace {

TEST(LevelPlan, FightersGrowFromFiveToNineAndLayoutsTakeTurns) {
  using L = ArenaPlan::Layout;
  // The push drops back when a fighter joins: level 19 has 5 fighters at 0.965, level 20 has 6 at
  // 0.8. The last row is 2^31, one more than a 32-bit int holds, so it fails if the level is
  // narrowed on the way.
  const struct {
    long long level;
    int fighters;
    L layout;
    float push;
  } cases[] = {
      {0, 5, L::Square, 0.78f},  {1, 5, L::Square, 0.78f}, {2, 5, L::Round, 0.78f},
      {3, 5, L::Square, 0.78f},  {4, 5, L::Islands, 0.78f}, {6, 5, L::Ring, 0.78f},
      {7, 5, L::Round, 0.78f},    {8, 5, L::Islands, 0.8f}, {9, 5, L::Square, 0.815f},
      {10, 5, L::Ring, 0.815f},  // half the climb
      {19, 5, L::Round, 0.965f}, {20, 6, L::Islands, 0.8f}, {24, 6, L::Islands, 0.86f},
      {25, 7, L::Square, 0.8f},   {40, 9, L::Islands, 0.875f}, {2147483648LL, 9, L::Islands, 1.05f},
  };
  for (const auto& c : cases) {
    const LevelPlan p = LevelPlan::For(c.level);
    EXPECT_EQ(p.computerFighters, c.fighters) << c.level;
    EXPECT_EQ(p.layout, c.layout) << c.level;
    EXPECT_NEAR(p.aiPush, c.push, 1e-5f) << c.level;
  }
  // Every layout comes round within the first eight levels, and the count
  // never shrinks by more than the hard layouts' one.
  std::set<L> seen;
  for (int l = 1; l <= 8; ++l) seen.insert(LevelPlan::For(l).layout);
  EXPECT_EQ(seen.size(), size_t(ArenaPlan::kLayoutCount));
  // Compares neighbouring levels up to 39 and 40; a drop of one fighter passes, a drop of two
  // fails.
  for (int l = 1; l < 40; ++l)
    EXPECT_GE(LevelPlan::For(l + 1).computerFighters, LevelPlan::For(l).computerFighters - 1) << l;
}

class LevelSceneTest : public EngineTest {};

// The stored level picks the level the arena scene builds: its layout, a
// kill zone under it, and every fighter on solid ground.
TEST_F(LevelSceneTest, EachLevelBuildsItsLayoutWithAKillZoneAndFightersOnTiles) {
  for (int level : {1, 2, 4, 5, 22}) {
    SCOPED_TRACE("level " + std::to_string(level));
    // The stored number counts from 0 and the plan and label from 1: storing 0 must build
    // LevelPlan::For(1) and show "LEVEL 1".
    UiManager::SetLevel(engine->platform, level - 1);
    scene().LoadNow(0);
    Frames(1);
    const LevelPlan plan = LevelPlan::For(level);
    EXPECT_EQ(scene().FindAll<AiCharacter>().size(), size_t(plan.computerFighters));
    EXPECT_EQ(scene().FindAll<Destroyer>().size(), 1u);
    CrumblingFloor* floor = scene().FindFirst<CrumblingFloor>();
    ASSERT_NE(floor, nullptr);
    for (Character* c : scene().FindAll<Character>()) {
      const Vec3 p = c->Node().Position();
      EXPECT_NE(floor->TileUnder({p.x, p.z}), nullptr) << c->Node().Name();
      EXPECT_GT(p.y, -1.5f) << c->Node().Name() << " stands on the floor";
    }
    EXPECT_EQ(scene().Find("HUD")->FindChild("Level")->GetComponent<UIText>()->text, "LEVEL " + std::to_string(level));
  }
}

}  // namespace
