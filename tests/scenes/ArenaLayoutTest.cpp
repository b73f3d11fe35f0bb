// The arena level's user interface in windows of any shape, and after the
// window changes shape while the game runs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/input/Input.h"
#include "core/render/Camera.h"
#include "core/ui/UIButton.h"
#include "core/ui/UIRect.h"
#include "match/UiManager.h"
#include "sketching/UIDrawer.h"
#include "scenes/SceneKit.h"
#include "support/TestEngine.h"

namespace {

struct Placed {
  std::string name;
  ScreenRect rect;
};

class ArenaLayoutTest : public EngineTest {
 protected:
  ScreenRect RectOf(const std::string& name) {
    SceneNode* n = scene().Find(name);
    EXPECT_NE(n, nullptr) << name;
    UIRect* r = n ? n->GetComponent<UIRect>() : nullptr;
    EXPECT_NE(r, nullptr) << name;
    return r ? r->Screen() : ScreenRect{};
  }

  std::vector<Placed> Rects(const std::vector<std::string>& names) {
    std::vector<Placed> out;
    for (const auto& n : names) out.push_back({n, RectOf(n)});
    return out;
  }

  // Every rectangle wholly on a screen of `size`, and no two overlapping.
  static void ExpectOnScreenApart(const std::vector<Placed>& all, Vec2 size, const std::string& when) {
    for (const Placed& p : all) {
      EXPECT_GE(p.rect.min.x, 0) << p.name << " " << when;
      EXPECT_GE(p.rect.min.y, 0) << p.name << " " << when;
      EXPECT_LE(p.rect.max.x, size.x) << p.name << " " << when;
      EXPECT_LE(p.rect.max.y, size.y) << p.name << " " << when;
      EXPECT_GT(p.rect.Size().x, 0) << p.name << " " << when;
    }
    for (size_t i = 0; i < all.size(); ++i)
      for (size_t j = i + 1; j < all.size(); ++j) {
        const ScreenRect &a = all[i].rect, &b = all[j].rect;
        bool apart = a.max.x <= b.min.x || b.max.x <= a.min.x || a.max.y <= b.min.y || b.max.y <= a.min.y;
        EXPECT_TRUE(apart) << all[i].name << " overlaps " << all[j].name << " " << when;
      }
  }
};

TEST_F(ArenaLayoutTest, HudFollowsTheWindowThroughResizes) {
  input().SetScreenSize({720, 1280});
  scene().LoadNow(0);
  Frames(1);
  const std::vector<std::string> beforePlay = {"Level", "KillsCard", "RankCard", "MoneyCard", "PlayButton",
                                               "SketchPanel", "Hint"};
  const std::vector<std::string> playing = {"Level", "KillsCard", "RankCard", "MoneyCard", "Countdown",
                                            "SketchPanel", "Hint"};
  const Vec2 sizes[] = {{720, 1280}, {1280, 720}, {1920, 1080}, {390, 844}, {844, 390}, {720, 1280}};
  for (Vec2 size : sizes) {
    input().SetScreenSize(size);
    Frames(1);
    const std::string when = "at " + std::to_string(int(size.x)) + "x" + std::to_string(int(size.y));
    ExpectOnScreenApart(Rects(beforePlay), size, when);
    // Corners and the top line stay where they belong.
    EXPECT_LT(RectOf("KillsCard").max.x, size.x / 2) << when;
    EXPECT_GT(RectOf("MoneyCard").min.x, size.x / 2) << when;
    EXPECT_GT(RectOf("Level").min.y, size.y * 0.8f) << when;
    EXPECT_NEAR(RectOf("Level").Center().x, size.x / 2, 1) << when;
    // The panel spans the lower part of the screen.
    ScreenRect panel = RectOf("SketchPanel");
    EXPECT_GT(panel.Size().x, size.x * 0.8f) << when;
    EXPECT_LT(panel.max.y, size.y * 0.45f) << when;
  }

  // A turn during the match: the countdown and the HUD stay apart too.
  scene().Find("PlayButton")->GetComponent<UIButton>()->onClick();
  for (Vec2 size : sizes) {
    input().SetScreenSize(size);
    Frames(1);
    ExpectOnScreenApart(Rects(playing), size, "playing at " + std::to_string(int(size.x)));
  }

  // The end panel shown after a turn covers the new screen, its card on it.
  input().SetScreenSize({1280, 720});
  UiManager::singleton.In(scene())->GameOver();
  Frames(1);
  ScreenRect shade = RectOf("EndPanel");
  EXPECT_NEAR(shade.min.x, 0, 1);
  EXPECT_NEAR(shade.max.x, 1280, 1);
  EXPECT_NEAR(shade.max.y, 720, 1);
  ExpectOnScreenApart(Rects({"EndCard"}), {1280, 720}, "end card");
  ScreenRect restart = RectOf("RestartButton"), card = RectOf("EndCard");
  EXPECT_GE(restart.min.y, card.min.y);
  EXPECT_LE(restart.max.y, card.max.y);
}

TEST_F(ArenaLayoutTest, PanelKeepsItsPlaceDuringAStrokeAndTakesTheNewOneAfter) {
  input().SetScreenSize({1280, 720});
  scene().LoadNow(0);
  Frames(1);
  std::vector<std::vector<Vec2>> sketches;
  Subscription sub = UIDrawer::onDrawFinish.In(scene()).Subscribe([&](std::vector<Vec2> s) { sketches.push_back(std::move(s)); });
  scene().Find("PlayButton")->GetComponent<UIButton>()->onClick();
  SimulateFor(0.6);
  UIDrawer* panel = UIDrawer::uiDrawer.In(scene()).Get();
  ASSERT_NE(panel, nullptr);
  const ScreenRect before = RectOf("SketchPanel");
  const float stepBefore = panel->drawDistanceTreshold;

  // The window turns while a finger draws a straight line: the stroke's
  // points stay one step apart on one line.
  Vec2 at = before.min + before.Size() * Vec2(0.1f, 0.5f);
  input().FeedTouch(0, TouchPhase::Began, at);
  Frames(1);
  input().SetScreenSize({720, 1280});
  for (int i = 0; i < 40; ++i) {
    at.x += 6;
    input().FeedTouch(0, TouchPhase::Moved, at);
    Frames(1);
  }
  EXPECT_EQ(RectOf("SketchPanel").min.x, before.min.x) << "the panel moved under the finger";
  input().FeedTouch(0, TouchPhase::Ended, at);
  Frames(2);
  ASSERT_EQ(sketches.size(), 1u);
  ASSERT_GE(sketches[0].size(), 10u);
  for (size_t i = 1; i < sketches[0].size(); ++i) {
    EXPECT_NEAR(glm::length(sketches[0][i] - sketches[0][i - 1]), SceneKit::kArenaStrokeStep, 1e-3f);
    EXPECT_NEAR(sketches[0][i].y, sketches[0][0].y, 1e-3f);
  }

  // After the stroke the panel takes the turned screen, with spacing for
  // it, and the next stroke is measured with that spacing.
  const ScreenRect after = RectOf("SketchPanel");
  EXPECT_NEAR(after.Size().x, 720 * 0.92f, 1);
  EXPECT_GT(panel->drawDistanceTreshold, stepBefore);
  at = after.min + after.Size() * Vec2(0.1f, 0.5f);
  input().FeedTouch(0, TouchPhase::Began, at);
  Frames(1);
  for (int i = 0; i < 60; ++i) {
    at.x += 4;
    input().FeedTouch(0, TouchPhase::Moved, at);
    Frames(1);
    // No point is committed ahead of the finger.
    const float finger = panel->scaleFactor * at.x - panel->Node().Position().x;
    ASSERT_LE(panel->points().back().x, finger + 1e-3f) << "frame " << i;
  }
  input().FeedTouch(0, TouchPhase::Ended, at);
  Frames(2);
  ASSERT_EQ(sketches.size(), 2u);
  ASSERT_GE(sketches[1].size(), 10u);
  for (size_t i = 1; i < sketches[1].size(); ++i)
    EXPECT_NEAR(glm::length(sketches[1][i] - sketches[1][i - 1]), SceneKit::kArenaStrokeStep, 1e-3f);
}

// Upright screens: the arena's floor from its near edge to its far one and
// the player's fighter are drawn above the panel, below the counters. Turned
// screens keep the player's start above the panel.
TEST_F(ArenaLayoutTest, ArenaAndPlayerStandAboveThePanel) {
  struct Case {
    Vec2 size;
    bool wholeArena;
  };
  const Case cases[] = {{{720, 1280}, true}, {{390, 844}, true}, {{1080, 2340}, true}, {{1280, 720}, false}};
  for (const Case& c : cases) {
    input().SetScreenSize(c.size);
    scene().LoadNow(0);
    SimulateFor(1.5);  // the camera settles behind the player
    const std::string when = "at " + std::to_string(int(c.size.x)) + "x" + std::to_string(int(c.size.y));
    Camera* cam = Camera::Main(scene());
    ASSERT_NE(cam, nullptr);
    const float panelTop = RectOf("SketchPanel").max.y;
    const float hudBottom = RectOf("RankCard").min.y;
    const Vec3 player = cam->WorldToScreenPoint(scene().Find("You")->Position());
    EXPECT_GT(player.y, panelTop) << "the player stands behind the panel " << when;
    EXPECT_LT(player.y, hudBottom) << when;
    if (!c.wholeArena) continue;
    // The floor's near corners and its far edge's middle.
    const float half = 13;
    for (Vec3 corner : {Vec3(-half, 0, -half), Vec3(half, 0, -half), Vec3(0, 0, half)}) {
      const Vec3 at = cam->WorldToScreenPoint(corner);
      EXPECT_GT(at.y, panelTop) << "the arena's edge hides behind the panel " << when;
      EXPECT_LT(at.y, c.size.y) << when;
    }
  }
}

// A notch and a home bar: the counters move below the one, the panel above
// the other, and nothing is placed over either.
TEST_F(ArenaLayoutTest, NotchAndHomeBarStayClear) {
  const Vec2 size(1170, 2532);
  input().SetScreenSize(size);
  input().SetSafeInsets({0, 0, 141, 102});  // 47 and 34 page pixels at 3 pixels each
  scene().LoadNow(0);
  Frames(2);
  for (const char* name : {"Level", "KillsCard", "RankCard", "MoneyCard", "PlayButton", "SketchPanel", "Hint"}) {
    const ScreenRect r = RectOf(name);
    EXPECT_LE(r.max.y, size.y - 141) << name << " reaches into the notch";
    EXPECT_GE(r.min.y, 102) << name << " reaches over the home bar";
  }
  // The end panel's shade still covers the whole screen.
  UiManager::singleton.In(scene())->GameOver();
  Frames(1);
  EXPECT_NEAR(RectOf("EndPanel").max.y, size.y, 1);
  EXPECT_NEAR(RectOf("EndPanel").min.y, 0, 1);
  // Turned: the insets on the sides keep the panel and corners clear too.
  input().SetScreenSize({2532, 1170});
  input().SetSafeInsets({141, 141, 0, 63});
  scene().LoadNow(0);
  Frames(2);
  for (const char* name : {"KillsCard", "MoneyCard", "SketchPanel"}) {
    const ScreenRect r = RectOf(name);
    EXPECT_GE(r.min.x, 141) << name;
    EXPECT_LE(r.max.x, 2532 - 141) << name;
    EXPECT_GE(r.min.y, 63) << name;
  }
}

}  // namespace
