#include <gtest/gtest.h>

#include "arena/ArenaPlan.h"
#include "arena/CrumblingFloor.h"
#include "arena/Destroyer.h"
#include "core/physics/BoxCollider.h"
#include "core/ui/UIText.h"
#include "fighters/AiCharacter.h"
#include "fighters/FighterBuilder.h"
#include "support/TestEngine.h"

namespace {

// A square floor over a solid kill zone, a banner, and one computer
// fighter standing on the rim (no library: it keeps still without arms).
class CrumblingFloorTest : public EngineTest {
 protected:
  void Build(float quietSeconds) {
    scene().LoadNow([&](Scene& s) {
      plan = ArenaPlan::Make(ArenaPlan::Layout::Square, 5);
      floor = &CrumblingFloor::Build(s, plan, CrumblingFloor::Look());
      floor->quietSeconds = quietSeconds;
      floor->ringSeconds = 2;
      SceneNode& zone = s.CreateNode("KillZone");
      zone.SetPosition({0, -30, 0});
      zone.AddComponent<BoxCollider>().SetSize({600, 4, 600});
      destroyer = &zone.AddComponent<Destroyer>();
      banner = &s.CreateNode("Banner").AddComponent<UIText>();
      floor->banner = banner;
      FighterDef def;
      def.position = {12, 0, 0};  // on a ring-0 tile
      edgeFighter = FighterBuilder::Build(s, def).GetComponent<AiCharacter>();
      def.position = {0, 0, 0};  // on the innermost ring
      middleFighter = FighterBuilder::Build(s, def).GetComponent<AiCharacter>();
    });
    falls_ = Destroyer::onFall.In(scene()).Subscribe([this](const Destroyer::Fall& f) { fell.push_back(f.fighter.Get()); });
  }

  int Ring0Solid() const {
    int n = 0;
    for (const ArenaPlan::Tile& t : plan.tiles)
      if (t.ring == 0 && floor->TileUnder(t.at)) ++n;
    return n;
  }

  ArenaPlan plan;
  CrumblingFloor* floor = nullptr;
  Destroyer* destroyer = nullptr;
  UIText* banner = nullptr;
  AiCharacter* edgeFighter = nullptr;
  AiCharacter* middleFighter = nullptr;
  std::vector<Character*> fell;
  Subscription falls_;
};

// Nothing crumbles before Begin() nor within the quiet time; then the rim
// goes, with the banner, and a fighter on it drops into the kill zone
// while the middle still holds.
TEST_F(CrumblingFloorTest, RimCrumblesAfterTheQuietTimeAndTakesItsFighterDown) {
  Build(3);
  const int solid = floor->SolidTiles();
  SimulateFor(5);
  EXPECT_EQ(floor->SolidTiles(), solid) << "not begun";
  floor->Begin();
  SimulateFor(2.9);
  EXPECT_FALSE(floor->Crumbling());
  EXPECT_EQ(floor->SolidTiles(), solid);
  EXPECT_EQ(banner->text, "");
  SimulateFor(0.2);
  EXPECT_TRUE(floor->Crumbling());
  EXPECT_EQ(floor->RingsGone(), 1);
  EXPECT_EQ(banner->text, "THE EDGE CRUMBLES!");
  EXPECT_LT(floor->SolidTiles(), solid);

  Ref<AiCharacter> edge(edgeFighter);
  SimulateFor(1.5);  // still trembling, then dropping: the edge fighter is on it
  ASSERT_TRUE(edge);
  SimulateFor(4);
  EXPECT_FALSE(edge) << "the fighter on the rim reached the kill zone";
  ASSERT_EQ(fell.size(), 1u);
  EXPECT_EQ(Ring0Solid(), 0) << "the rim tiles are gone once below the zone";
  EXPECT_TRUE(Alive(Ref<AiCharacter>(middleFighter)));
  EXPECT_EQ(banner->text, "") << "the banner goes after a while";
}

// A death stops the crumbling and the quiet count starts over; the rings
// already gone stay gone, and the next ring waits a full quiet time.
TEST_F(CrumblingFloorTest, ADeathStopsTheCrumblingUntilAnotherQuietSpell) {
  Build(3);
  floor->Begin();
  SimulateFor(3.5);
  ASSERT_TRUE(floor->Crumbling());
  ASSERT_EQ(floor->RingsGone(), 1);
  Destroyer::onFall.In(scene()).Fire(Destroyer::Fall{});
  EXPECT_FALSE(floor->Crumbling());
  EXPECT_EQ(floor->QuietFor(), 0);
  SimulateFor(2.8);  // past the ring interval, within the quiet time
  EXPECT_EQ(floor->RingsGone(), 1);
  SimulateFor(0.4);
  EXPECT_EQ(floor->RingsGone(), 2);
}

// Left alone, the floor goes to the last tile: the level cannot stall.
TEST_F(CrumblingFloorTest, WithoutDeathsEveryRingGoes) {
  Build(1);
  floor->ringSeconds = 0.5f;
  floor->Begin();
  SimulateFor(1.2 + 0.5 * plan.rings + 10);  // each fall adds a quiet second
  EXPECT_EQ(floor->RingsGone(), plan.rings);
  EXPECT_EQ(floor->SolidTiles(), 0);
}

}  // namespace
