/*
 * Builds vertex lists from small scenes and checks their order, position and facing.
 * UIGeometryBuilder::Build puts screen elements in g.screen and those of a world-space canvas in
 * g.world. Each quad takes six vertices, so index 6 * n is the first vertex of quad n. Scenes
 * without text pass a null font.
 */
#include <gtest/gtest.h>

#include "core/render/Font.h"
#include "core/ui/UIGeometry.h"
#include "core/ui/UIImage.h"
#include "core/ui/UIRect.h"
#include "core/ui/UIText.h"
#include "support/TestEngine.h"

namespace {

using UIGeometryTest = EngineTest;

SceneNode& Image(Scene& s, const char* name, SceneNode* parent, Rgba color) {
  SceneNode& n = s.CreateNode(name, parent);
  n.AddComponent<UIImage>().color = color;
  return n;
}

TEST_F(UIGeometryTest, DrawsInHierarchyOrderAndSkipsSwitchedOffNodes) {
  SceneNode& a = Image(scene(), "A", nullptr, Rgba(1, 0, 0, 1));
  Image(scene(), "A child", &a, Rgba(0, 1, 0, 1));
  SceneNode& hidden = Image(scene(), "Hidden", &a, Rgba(0, 0, 0, 1));
  Image(scene(), "Under hidden", &hidden, Rgba(0, 0, 0, 1));
  // Only the parent is switched off; "Under hidden" is still active itself and must be left out
  // all the same.
  hidden.SetActive(false);
  Image(scene(), "B", nullptr, Rgba(0, 0, 1, 1));
  // Here the node stays active and just its image component is disabled.
  Image(scene(), "Off", nullptr, Rgba(0, 0, 0, 1)).GetComponent<UIImage>()->SetEnabled(false);
  UIGeometry g;
  UIGeometryBuilder::Build(scene(), nullptr, g);
  ASSERT_EQ(g.screen.size(), 18u);  // three quads
  EXPECT_EQ(g.screen[0].color, Rgba(1, 0, 0, 1));
  EXPECT_EQ(g.screen[6].color, Rgba(0, 1, 0, 1));
  EXPECT_EQ(g.screen[12].color, Rgba(0, 0, 1, 1));
  EXPECT_TRUE(g.world.empty());
}

TEST_F(UIGeometryTest, QuadsSitOnTheRectInScreenPixels) {
  SceneNode& n = Image(scene(), "Box", nullptr, Rgba(1));
  n.SetLocalPosition({200, 100, 0});
  auto& r = n.AddComponent<UIRect>();
  r.size = {80, 40};
  r.pivot = {0, 0};
  n.SetLocalScale({2, 2, 1});
  UIGeometry g;
  UIGeometryBuilder::Build(scene(), nullptr, g);
  ASSERT_EQ(g.screen.size(), 6u);
  // The bounds start inverted so that the first vertex replaces both.
  Vec2 lo(1e9f), hi(-1e9f);
  for (auto& v : g.screen) {
    lo = glm::min(lo, Vec2(v.position));
    hi = glm::max(hi, Vec2(v.position));
  }
  // Grown by one pixel for the soft edge.
  EXPECT_NEAR(lo.x, 199, 1e-3f);
  EXPECT_NEAR(lo.y, 99, 1e-3f);
  // A width of 80 at scale 2 is 160 pixels, starting at 200 because the pivot is the lower left
  // corner.
  EXPECT_NEAR(hi.x, 200 + 160 + 1, 1e-3f);
  EXPECT_NEAR(hi.y, 100 + 80 + 1, 1e-3f);
  // Half the unscaled width, 80 / 2; with the scale applied it would be 80.
  EXPECT_EQ(g.screen[0].shape.y, 40);  // half size in the node's units
}

TEST_F(UIGeometryTest, WorldCanvasReadsFromItsFrontSide) {
  auto font = Font::Default(engine->platform.AssetsDir());
  ASSERT_TRUE(font);
  SceneNode& label = scene().CreateNode("Label");
  label.SetPosition({0, 2, 0});
  label.SetLocalScale(Vec3(0.01f));
  label.AddComponent<UICanvas>().worldSpace = true;
  label.AddComponent<UIText>().text = "AB";
  // A frame must run before the check below, or a rescale done per frame would go unnoticed.
  Frames(1);
  EXPECT_EQ(label.LocalScale(), Vec3(0.01f));  // not rescaled to the screen
  UIGeometry g;
  UIGeometryBuilder::Build(scene(), font.get(), g);
  ASSERT_TRUE(g.screen.empty());
  // Two letters of six vertices each, "A" first.
  ASSERT_EQ(g.world.size(), 12u);
  // Seen from +z (looking along -z), the viewer's right is -x: "A" must lie
  // at larger x than "B".
  EXPECT_GT(g.world[0].position.x, g.world[6].position.x);
  EXPECT_NEAR(g.world[0].position.y, 2, 0.5f);
}

}  // namespace
