#include <gtest/gtest.h>

#include <cmath>

#include "arena/ArenaPlan.h"

namespace {

constexpr ArenaPlan::Layout kLayouts[] = {ArenaPlan::Layout::Square, ArenaPlan::Layout::Round,
                                          ArenaPlan::Layout::Ring, ArenaPlan::Layout::Islands};

// Every layout, for every number of computer fighters a level can have:
// each fighter starts on solid ground a fighter's width from its
// neighbours, the computer fighters inside the first ring to fall and the
// player on it, and the ground has rings to crumble.
TEST(ArenaPlan, EveryStartIsOnSolidGroundInsideTheRim) {
  for (ArenaPlan::Layout layout : kLayouts)
    for (int n = 5; n <= 9; ++n) {
      SCOPED_TRACE(std::string(ArenaPlan::Name(layout)) + " with " + std::to_string(n));
      const ArenaPlan plan = ArenaPlan::Make(layout, n);
      ASSERT_EQ(plan.starts.size(), size_t(n));
      EXPECT_GE(plan.rings, 3);
      std::vector<Vec3> all = plan.starts;
      all.push_back(plan.playerStart);
      for (size_t i = 0; i < all.size(); ++i) {
        const Vec2 at(all[i].x, all[i].z);
        const ArenaPlan::Tile* t = plan.TileAt(at);
        ASSERT_NE(t, nullptr) << "start " << i << " at " << at.x << ", " << at.y;
        if (i < plan.starts.size()) EXPECT_GE(t->ring, 1) << "start " << i << " on the first ring to fall";
        else EXPECT_EQ(t->ring, 0) << "a player who never draws stands on the rim";
        // The fighter's ground probe reaches 0.6 round it: solid there too.
        for (Vec2 d : {Vec2(0.6f, 0), Vec2(-0.6f, 0), Vec2(0, 0.6f), Vec2(0, -0.6f)})
          EXPECT_NE(plan.TileAt(at + d), nullptr) << "start " << i << " at the edge";
        for (size_t j = 0; j < i; ++j) EXPECT_GT(glm::length(all[i] - all[j]), 2.0f) << i << " and " << j;
      }
      // Where the player walks at "GO!" (6.25 units toward the area centre
      // at the default speed) is solid ground too.
      const Vec3 walk = plan.playerStart + 6.25f * glm::normalize(plan.areaCenter - plan.playerStart);
      EXPECT_NE(plan.TileAt({walk.x, walk.z}), nullptr);
    }
}

// Rings run from the rim in: the outermost tiles go first, and the last
// tiles to go are the ones deepest inside.
TEST(ArenaPlan, RingsCountInwardFromTheRim) {
  const ArenaPlan square = ArenaPlan::Make(ArenaPlan::Layout::Square, 5);
  EXPECT_EQ(square.TileAt({12, 0})->ring, 0);
  EXPECT_EQ(square.TileAt({-12, 12})->ring, 0);
  EXPECT_EQ(square.TileAt({0, 0})->ring, square.rings - 1);
  EXPECT_EQ(square.TileAt({13.5f, 0}), nullptr);
  EXPECT_EQ(square.tiles.size(), 13u * 13u);

  const ArenaPlan ring = ArenaPlan::Make(ArenaPlan::Layout::Ring, 5);
  EXPECT_EQ(ring.TileAt({0.5f, 0.5f}), nullptr) << "the hole";
  EXPECT_EQ(ring.TileAt({14, 0})->ring, 0);

  // The islands crumble toward the bridge, which goes with the last ring:
  // the ground stays one piece to the end.
  const ArenaPlan islands = ArenaPlan::Make(ArenaPlan::Layout::Islands, 5);
  ASSERT_NE(islands.TileAt({0, 0}), nullptr);
  EXPECT_EQ(islands.TileAt({0, 0})->ring, islands.rings - 1);
  EXPECT_EQ(islands.TileAt({0, -11})->ring, islands.rings - 1);
  EXPECT_EQ(islands.TileAt({6, 0}), nullptr) << "open sky beside the bridge";
  EXPECT_EQ(islands.TileAt({0, -20})->ring, 0);
}

}  // namespace
