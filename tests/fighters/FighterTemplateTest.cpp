#include <gtest/gtest.h>

#include "core/scene/Scene.h"
#include "scenes/FighterTemplate.h"
#include "tests/fighters/FighterFixture.h"

namespace {

using FighterTemplateTest = FighterTest;

// A copy of the template stands on a slab with its ground probe inside it,
// walks while grounded, and stops walking once it has left the slab.
TEST_F(FighterTemplateTest, ACopyStandsGroundedAndLosesTheGroundOffTheEdge) {
  World().SetGravity(Vec3(0, -9.81f, 0));
  Floor(0, Vec3(6, 2, 6));
  FighterSettings f;
  f.kind = FighterSettings::Kind::Computer;
  f.areaCenter = Vec3(0);
  f.moveSpeed = 3;
  SceneNode& tpl = FighterTemplate::Build(scene(), f);
  SceneNode& a = scene().Instantiate(tpl, Vec3(0, -FighterTemplate::kFootLift, 0), math::Identity());
  SceneNode& b = scene().Instantiate(tpl, Vec3(2, -FighterTemplate::kFootLift, 0), math::Identity());
  auto* ai = a.GetComponent<AiCharacter>();
  ASSERT_TRUE(ai);
  EXPECT_EQ(a.Child(0)->Name(), "Propeller");
  EXPECT_TRUE(ai->arm1->IsDescendantOf(a));
  EXPECT_EQ(ai->arm1->Parent(), ai->arm2->Parent());
  EXPECT_EQ(ai->arm1->ChildCount(), 0u);  // the built arm is the arm node's only child
  Frames(1);
  EXPECT_FALSE(ai->nameText->text.empty());  // a copy labels itself, not the template
  SimulateFor(0.5);
  // Standing: the body rests on the slab, the probe stays below its top.
  EXPECT_NEAR(a.Position().y, -FighterTemplate::kFootLift - 0.02f, 0.05f);

  // Walking at its target (1 unit toward the centre from it, so toward x = 1).
  ai->target = Ref<Character>(b.GetComponent<AiCharacter>());
  ai->StartPlaying();
  SimulateFor(0.3);
  EXPECT_GT(a.Position().x, 0.3f);
  EXPECT_FLOAT_EQ(a.GetComponentInChildren<Animator>()->GetFloat("MoveSpeed"), 1);

  // Pushed off the slab it falls, and while it falls it does not walk.
  a.SetPosition(Vec3(10, 3, 0));
  SimulateFor(0.2);
  EXPECT_FLOAT_EQ(a.GetComponentInChildren<Animator>()->GetFloat("MoveSpeed"), 0);
  EXPECT_LT(a.Position().y, 3);
}

}  // namespace
