#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "hud/HintTimer.h"
#include "hud/TickingCounter.h"
#include "hud/WorldLabels.h"

namespace {

using Tag = WorldLabels::Tag;

Tag At(Vec2 centre, float depth, bool player = false) {
  Tag t;
  t.box = {centre - Vec2(40, 10), centre + Vec2(40, 10)};
  t.lift = {0, 22};
  t.depth = depth;
  t.player = player;
  return t;
}

bool Overlap(const ScreenRect& a, const ScreenRect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

ScreenRect Placed(const Tag& t, const WorldLabels::Placement& p) {
  return p.lifted ? ScreenRect{t.box.min + t.lift, t.box.max + t.lift} : t.box;
}

// Tags drawn as they end up on screen.
std::vector<ScreenRect> Shown(const std::vector<Tag>& tags, const std::vector<WorldLabels::Placement>& placed) {
  std::vector<ScreenRect> out;
  for (size_t i = 0; i < tags.size(); ++i)
    if (placed[i].shown) out.push_back(Placed(tags[i], placed[i]));
  return out;
}

// A bunched group: the nearest tag keeps its place, the next steps up
// above it, the rest fade; no two shown tags overlap. On the player's spot
// the player's tag wins even when it is the farthest, and the place above
// it stays free for its marker.
TEST(WorldLabelsResolve, BunchedGroupsShowNoOverlapAndThePlayerWins) {
  const std::vector<Tag> group = {At({200, 300}, 12), At({205, 302}, 9), At({210, 296}, 15), At({190, 305}, 30),
                                  At({600, 300}, 20, true)};
  auto placed = WorldLabels::Resolve(group);
  ASSERT_EQ(placed.size(), group.size());
  EXPECT_TRUE(placed[1].shown && !placed[1].lifted) << "the nearest keeps its place";
  EXPECT_TRUE(placed[0].shown && placed[0].lifted) << "the next steps up";
  EXPECT_FALSE(placed[2].shown);
  EXPECT_FALSE(placed[3].shown);
  EXPECT_TRUE(placed[4].shown && !placed[4].lifted);
  const std::vector<ScreenRect> shown = Shown(group, placed);
  for (size_t i = 0; i < shown.size(); ++i)
    for (size_t j = i + 1; j < shown.size(); ++j) EXPECT_FALSE(Overlap(shown[i], shown[j])) << i << " " << j;

  const std::vector<Tag> onPlayer = {At({200, 300}, 5), At({200, 300}, 20, true), At({200, 310}, 6)};
  placed = WorldLabels::Resolve(onPlayer);
  EXPECT_TRUE(placed[1].shown && !placed[1].lifted);
  EXPECT_FALSE(placed[0].shown) << "neither on the player's tag nor on its marker";
  EXPECT_FALSE(placed[2].shown);

  // Spread out, nobody moves or fades.
  const auto apart = WorldLabels::Resolve({At({100, 100}, 5), At({300, 100}, 6), At({100, 400}, 7, true)});
  for (const auto& p : apart) EXPECT_TRUE(p.shown && !p.lifted);
}

// A lifted tag comes back down only once its own place is clear by a
// margin, so tags at the edge of touching do not flicker between the two.
// The layout a crowd should get, by looking at every taken place for each
// tag: the grid the layout files places in must decide the same.
std::vector<WorldLabels::Placement> ResolveByScan(const std::vector<Tag>& tags) {
  std::vector<size_t> order(tags.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (tags[a].player != tags[b].player) return tags[a].player;
    return tags[a].depth < tags[b].depth;
  });
  std::vector<WorldLabels::Placement> out(tags.size());
  std::vector<ScreenRect> taken;
  auto free = [&](const ScreenRect& r) {
    for (const ScreenRect& t : taken)
      if (Overlap(r, t)) return false;
    return true;
  };
  for (size_t i : order) {
    const Tag& t = tags[i];
    const ScreenRect up{t.box.min + t.lift, t.box.max + t.lift};
    if (t.player) {
      taken.push_back({glm::min(t.box.min, up.min), glm::max(t.box.max, up.max)});
      continue;
    }
    const Vec2 grow = (t.box.max - t.box.min) * (t.wasLifted ? 0.15f : 0.0f);
    if (free({t.box.min - grow, t.box.max + grow})) {
      taken.push_back(t.box);
    } else if (free(up)) {
      out[i].lifted = true;
      taken.push_back(up);
    } else {
      out[i].shown = false;
    }
  }
  return out;
}

TEST(WorldLabelsResolve, CrowdsOfAnySizeGetTheLayoutOfAFullScan) {
  uint64_t seed = 7;
  auto next = [&] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return float((seed >> 33) % 10000) / 10000.0f;
  };
  for (int crowd : {2, 9, 60, 300}) {
    SCOPED_TRACE(crowd);
    std::vector<Tag> tags;
    for (int i = 0; i < crowd; ++i) {
      Tag t = At({next() * 400, next() * 700}, next() * 50, i == crowd / 2);
      t.wasLifted = next() < 0.3f;
      if (i % 17 == 3) t.lift = {0, 2000};  // a tag whose step up leaves the screen
      tags.push_back(t);
    }
    const auto fast = WorldLabels::Resolve(tags), scan = ResolveByScan(tags);
    ASSERT_EQ(fast.size(), scan.size());
    for (size_t i = 0; i < fast.size(); ++i) {
      EXPECT_EQ(fast[i].shown, scan[i].shown) << i;
      EXPECT_EQ(fast[i].lifted, scan[i].lifted) << i;
    }
  }
}

TEST(WorldLabelsResolve, ALiftedTagComesDownOnlyWithRoomToSpare) {
  std::vector<Tag> tags = {At({200, 300}, 5), At({200, 300}, 8)};
  auto placed = WorldLabels::Resolve(tags);
  ASSERT_TRUE(placed[1].shown && placed[1].lifted);
  tags[1].wasLifted = true;
  tags[0] = At({285, 300}, 5);  // just clear of it (boxes are 80 wide)
  placed = WorldLabels::Resolve(tags);
  EXPECT_TRUE(placed[1].lifted) << "barely clear: it stays up";
  tags[0] = At({320, 300}, 5);
  placed = WorldLabels::Resolve(tags);
  EXPECT_TRUE(placed[1].shown && !placed[1].lifted);
}

// The hint's alpha over time: shown until the first stroke, gone while and
// after drawing, back `returnAfter` seconds after the last stroke ended.
TEST(HintTimer, FadesOnAStrokeAndReturnsAfterSecondsWithoutDrawing) {
  HintTimer h;
  h.returnAfter = 6;
  h.fadeSeconds = 0.25f;
  const float dt = 1.0f / 60;
  auto run = [&](double seconds, bool drawing) {
    for (int i = 0; i < int(seconds * 60 + 0.5); ++i) h.Step(dt, drawing);
  };
  run(10, false);
  EXPECT_FLOAT_EQ(h.Alpha(), 1) << "nothing drawn yet: it stays";
  run(0.1, true);
  EXPECT_LT(h.Alpha(), 1);
  EXPECT_GT(h.Alpha(), 0) << "a fade, not a cut";
  run(1.0, true);
  EXPECT_FLOAT_EQ(h.Alpha(), 0);
  run(5.9, false);
  EXPECT_FLOAT_EQ(h.Alpha(), 0) << "still within the quiet time after the stroke";
  run(0.15, false);
  EXPECT_TRUE(h.Wanted());
  run(0.3, false);
  EXPECT_FLOAT_EQ(h.Alpha(), 1);
  // A new stroke in the quiet time starts the wait over.
  run(0.5, true);
  run(4, false);
  run(0.2, true);
  run(5.5, false);
  EXPECT_FLOAT_EQ(h.Alpha(), 0);
  run(1, false);
  EXPECT_FLOAT_EQ(h.Alpha(), 1);
  // A broken frame time moves nothing.
  h.Step(-1, true);
  h.Step(std::numeric_limits<float>::quiet_NaN(), true);
  EXPECT_FLOAT_EQ(h.Alpha(), 1);
}

// The shown money counts one by one up to the total, never past it, and
// lands on it exactly, whatever the frame times and the size of the gap.
TEST(TickingCounter, CountsUpToTheExactTotal) {
  struct Case {
    const char* name;
    std::vector<int> coins;  // added one per frame at the start
    float dt;
    int64_t start;
  };
  const Case cases[] = {
      {"a burst of ten coins", std::vector<int>(10, 2), 1.0f / 60, 0},
      {"slow frames", std::vector<int>(10, 2), 0.2f, 0},
      {"one big amount", {1000000}, 1.0f / 60, 0},
      {"near the largest money", {2}, 1.0f / 60, INT_MAX - 2},
      {"down to a smaller total", {-50}, 1.0f / 30, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TickingCounter k;
    k.SetTotal(c.start);
    k.Snap();
    int64_t total = c.start;
    int64_t last = k.Shown();
    bool between = false;
    for (int frame = 0; frame < 600; ++frame) {
      if (size_t(frame) < c.coins.size()) total += c.coins[size_t(frame)];
      k.SetTotal(total);
      k.Step(c.dt);
      const int64_t now = k.Shown();
      const bool up = total >= c.start;
      EXPECT_TRUE(up ? now >= last : now <= last) << "frame " << frame;
      EXPECT_TRUE(up ? now <= total : now >= total) << "frame " << frame;
      between |= now != c.start && now != total;
      last = now;
    }
    EXPECT_EQ(k.Shown(), total);
    if (c.dt < 0.1f && std::abs(total - c.start) > 1) {
      EXPECT_TRUE(between) << "it jumped straight to the total";
    }
  }
}

}  // namespace
