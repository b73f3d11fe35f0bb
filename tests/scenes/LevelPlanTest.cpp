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
  const struct {
    long long level;
    int fighters;
  } cases[] = {{0, 5}, {1, 5}, {4, 5}, {5, 6}, {9, 7}, {16, 8}, {17, 9}, {40, 9}, {2147483648LL, 9}};
  for (const auto& c : cases) EXPECT_EQ(LevelPlan::For(c.level).computerFighters, c.fighters) << c.level;

  std::set<ArenaPlan::Layout> firstFour;
  for (int l = 1; l <= 4; ++l) firstFour.insert(LevelPlan::For(l).layout);
  EXPECT_EQ(firstFour.size(), size_t(ArenaPlan::kLayoutCount));
  EXPECT_EQ(LevelPlan::For(1).layout, ArenaPlan::Layout::Square);
  // Strength never falls from one level to the next.
  for (int l = 1; l < 40; ++l) {
    EXPECT_LE(LevelPlan::For(l).aiPush, LevelPlan::For(l + 1).aiPush) << l;
    EXPECT_LE(LevelPlan::For(l).aiSpeed, LevelPlan::For(l + 1).aiSpeed) << l;
  }
}

class LevelSceneTest : public EngineTest {};

// The stored level picks the level the arena scene builds: its layout, a
// kill zone under it, and every fighter on solid ground.
TEST_F(LevelSceneTest, EachLevelBuildsItsLayoutWithAKillZoneAndFightersOnTiles) {
  for (int level : {1, 2, 3, 4, 17}) {
    SCOPED_TRACE("level " + std::to_string(level));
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
