// The path drawer driven by scripted mouse (editor) and touch (device)
// input, and its generated paths.

#include "sketching/PathDrawer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/input/Input.h"
#include "core/platform/Random.h"
#include "core/ui/UIImage.h"
#include "core/ui/UIRect.h"
#include "support/TestEngine.h"

namespace {

// Panel at (400, 300), 400 x 300 around its centre: inside for x in
// [200, 600) and y in [150, 450). A new point must lie more than 10 pixels
// from the last one and more than 5 pixels to its right.
class PathDrawerTest : public EngineTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    config.platform.editor = Editor();
    EngineTest::SetUp();
    SceneNode& line = scene().CreateTemplate("Line");
    line.AddComponent<UIRect>();
    UIImage& image = line.AddComponent<UIImage>();
    image.color = Rgba(0.2f, 0.3f, 0.9f, 1);
    panel = &scene().CreateNode("PathPanel");
    panel->SetPosition(Vec3(400, 300, 0));
    panel->AddComponent<UIRect>().size = Vec2(400, 300);
    drawer = &panel->AddComponent<PathDrawer>();
    drawer->minLenghtsqr = 100;
    drawer->xTreshold = 5;
    drawer->width = 6;
    drawer->lineImage = &image;
    Frames(1);
  }

  virtual bool Editor() const { return GetParam(); }

  // Presses (mouse in the editor, a finger on a device) at p for one frame.
  void Press(Vec2 p) {
    if (Editor()) {
      input().FeedPointerMove(p);
      input().FeedButton(0, true);
    } else {
      input().FeedTouch(0, TouchPhase::Began, p);
    }
    Frames(1);
  }
  void Drag(Vec2 p) {
    if (Editor()) {
      input().FeedPointerMove(p);
    } else {
      input().FeedTouch(0, TouchPhase::Moved, p);
    }
    Frames(1);
  }
  void Release(Vec2 p) {
    if (Editor()) {
      input().FeedPointerMove(p);
      input().FeedButton(0, false);
    } else {
      input().FeedTouch(0, TouchPhase::Ended, p);
    }
    Frames(1);
  }

  std::vector<Vec2> Path() const {
    std::vector<Vec2> out;
    for (const Vec3& p : drawer->positions) {
      EXPECT_EQ(p.z, 0);
      out.emplace_back(p.x, p.y);
    }
    return out;
  }

  SceneNode* panel = nullptr;
  PathDrawer* drawer = nullptr;
};

TEST_P(PathDrawerTest, OnlyMovesFarEnoughToTheRightAddPoints) {
  Press({250, 300});
  ASSERT_EQ(Path(), (std::vector<Vec2>{{250, 300}}));
  EXPECT_EQ(panel->ChildCount(), 0u);

  // Left, straight up, exactly the threshold to the right, within the
  // minimum distance, exactly at the minimum distance: nothing.
  for (Vec2 p : {Vec2(200, 300), Vec2(250, 340), Vec2(255, 320), Vec2(258, 300), Vec2(260, 300)}) {
    Drag(p);
    EXPECT_EQ(Path().size(), 1u) << p.x << ", " << p.y;
  }
  Drag({261, 300});
  EXPECT_EQ(Path(), (std::vector<Vec2>{{250, 300}, {261, 300}}));

  // One frame, however far the pointer went: one point, the pointer's.
  Drag({561, 400});
  ASSERT_EQ(Path(), (std::vector<Vec2>{{250, 300}, {261, 300}, {561, 400}}));
  ASSERT_EQ(panel->ChildCount(), 2u);

  // The bar of the last segment: centred between its ends, 10 pixels
  // longer than the segment, `width` thick, along it.
  SceneNode* bar = panel->Child(1);
  EXPECT_NEAR(bar->Position().x, 411, 1e-3f);
  EXPECT_NEAR(bar->Position().y, 350, 1e-3f);
  const float len = std::sqrt(300.0f * 300.0f + 100.0f * 100.0f);
  EXPECT_NEAR(bar->GetComponent<UIRect>()->size.x, len + 10, 1e-3f);
  EXPECT_NEAR(bar->GetComponent<UIRect>()->size.y, 6, 1e-6f);
  Vec3 axis = bar->TransformDirection(Vec3(1, 0, 0));
  EXPECT_NEAR(axis.x, 300 / len, 1e-4f);
  EXPECT_NEAR(axis.y, 100 / len, 1e-4f);
  EXPECT_NE(bar->GetComponent<UIImage>(), nullptr);

  // Outside the panel the pointer adds nothing, even far to the right.
  Drag({700, 400});
  EXPECT_EQ(Path().size(), 3u);
  Release({700, 400});
}

TEST_P(PathDrawerTest, APressInsideStartsAgainAPressOutsideContinues) {
  Press({250, 300});
  Drag({300, 300});
  Drag({350, 320});
  Release({350, 320});
  ASSERT_EQ(Path().size(), 3u);
  ASSERT_EQ(panel->ChildCount(), 2u);

  // Pressed outside (left of the panel) and dragged in: the old path goes on.
  Press({100, 300});
  EXPECT_EQ(Path().size(), 3u);
  Drag({400, 300});
  EXPECT_EQ(Path(), (std::vector<Vec2>{{250, 300}, {300, 300}, {350, 320}, {400, 300}}));
  EXPECT_EQ(panel->ChildCount(), 3u);
  Release({400, 300});

  // Pressed inside: the path and its images are dropped.
  Press({220, 200});
  EXPECT_EQ(Path(), (std::vector<Vec2>{{220, 200}}));
  EXPECT_EQ(panel->ChildCount(), 0u);
}

TEST_P(PathDrawerTest, ReadsOnlyTheInputOfItsPlatform) {
  // The other kind of input draws nothing: a mouse on a device, a touch in
  // the editor (with neither driving the other).
  input().touchDrivesPointer = false;
  if (Editor()) {
    input().FeedTouch(0, TouchPhase::Began, {250, 300});
    Frames(1);
    input().FeedTouch(0, TouchPhase::Moved, {300, 300});
  } else {
    input().FeedPointerMove({250, 300});
    input().FeedButton(0, true);
    Frames(1);
    input().FeedPointerMove({300, 300});
  }
  Frames(1);
  EXPECT_TRUE(drawer->positions.empty());
}

INSTANTIATE_TEST_SUITE_P(Inputs, PathDrawerTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "EditorMouse" : "DeviceTouch"; });

class PathDrawerDeviceTest : public PathDrawerTest {
 protected:
  bool Editor() const override { return false; }
};

TEST_F(PathDrawerDeviceTest, TheFrameATouchEndsStillAddsItsPoint) {
  Press({250, 300});
  Release({300, 300});
  EXPECT_EQ(Path(), (std::vector<Vec2>{{250, 300}, {300, 300}}));
}

TEST_F(PathDrawerDeviceTest, RandomPathsDipThenRise) {
  drawer->AIHeightFactor = 500;
  Press({250, 300});
  Drag({300, 300});
  ASSERT_EQ(panel->ChildCount(), 1u);

  bool sawTen = false, sawFourteen = false;
  for (int run = 0; run < 200; ++run) {
    std::vector<Vec3> path = drawer->MakeRandomPath();
    EXPECT_EQ(path, drawer->positions);
    ASSERT_GE(path.size(), 10u);
    ASSERT_LE(path.size(), 14u);
    sawTen |= path.size() == 10;
    sawFourteen |= path.size() == 14;
    auto lowest = std::min_element(path.begin(), path.end(), [](auto& a, auto& b) { return a.y < b.y; });
    const size_t bottom = size_t(lowest - path.begin());
    for (size_t i = 0; i < path.size(); ++i) {
      EXPECT_EQ(path[i].x, 50.0f * float(i));
      EXPECT_EQ(path[i].z, 0);
      if (i > 0 && i <= bottom) {
        EXPECT_LE(path[i].y, path[i - 1].y);
      } else if (i > bottom) {
        EXPECT_GE(path[i].y, path[i - 1].y);
      }
    }
    EXPECT_EQ(path[0].y, 0);
    EXPECT_GE(lowest->y, -250);
    // The bottom lies between 40% and 60% of the way (to within a step).
    const float share = float(bottom) / float(path.size());
    EXPECT_GE(share, 0.4f - 1.0f / 10) << run;
    EXPECT_LE(share, 0.6f + 1.0f / 10) << run;
    EXPECT_LE(path.back().y - lowest->y, 500);
  }
  EXPECT_TRUE(sawTen);
  EXPECT_TRUE(sawFourteen);
  Frames(1);
  EXPECT_EQ(panel->ChildCount(), 0u);  // the drawn path's images are gone

  drawer->AIHeightFactor = 0;
  for (const Vec3& p : drawer->MakeRandomPath()) EXPECT_EQ(p.y, 0);
}

}  // namespace
