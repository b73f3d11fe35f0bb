#include <gtest/gtest.h>

#include "core/scene/Scene.h"
#include "fighters/FighterBuilder.h"
#include "tests/fighters/FighterFixture.h"

namespace {

using FighterBuilderTest = FighterTest;

// A copy of a built template stands on a slab with its ground probe inside
// it, walks while grounded, and stops walking once it has left the slab.
TEST_F(FighterBuilderTest, ACopyStandsGroundedAndLosesTheGroundOffTheEdge) {
  World().SetGravity(Vec3(0, -9.81f, 0));
  Floor(0, Vec3(6, 2, 6));
  FighterDef f;
  f.moveSpeed = 3;
  f.asTemplate = true;
  f.dressed = true;
  SceneNode& tpl = FighterBuilder::Build(scene(), f);
  SceneNode& a = scene().Instantiate(tpl, Vec3(0, -FighterBuilder::kFootLift, 0), math::Identity());
  SceneNode& b = scene().Instantiate(tpl, Vec3(2, -FighterBuilder::kFootLift, 0), math::Identity());
  auto* ai = a.GetComponent<AiCharacter>();
  ASSERT_TRUE(ai);
  EXPECT_EQ(ai->arm1->ChildCount(), 0u);  // the built arm will be the arm node's only child
  Frames(1);
  EXPECT_FALSE(ai->nameText->text.empty());  // a copy labels itself, not the template
  SimulateFor(0.5);
  // Standing: the body rests on the slab, the probe stays below its top.
  EXPECT_NEAR(a.Position().y, -FighterBuilder::kFootLift, 0.05f);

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

// Every caller gets the same hierarchy, dressed or not, live or copied: the
// arms hang under the spinning first child, so they turn with it, and the
// shoulders (which growth rescales) sit below the root.
TEST_F(FighterBuilderTest, TheArmsTurnWithTheSpinningFirstChildInEveryVariant) {
  struct Case {
    const char* name;
    bool dressed, asTemplate;
  } cases[] = {{"plain", false, false}, {"dressed", true, false}, {"dressed copy", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FighterDef def;
    def.kind = FighterDef::Kind::Player;
    def.dressed = c.dressed;
    def.asTemplate = c.asTemplate;
    SceneNode& built = FighterBuilder::Build(scene(), def);
    SceneNode& root = c.asTemplate ? scene().Instantiate(built, Vec3(0), math::Identity()) : built;
    auto* ch = root.GetComponent<PlayerCharacter>();
    ASSERT_TRUE(ch);
    SceneNode* spin = root.Child(0);
    ASSERT_TRUE(spin && ch->arm1 && ch->arm2);
    EXPECT_TRUE(ch->arm1->IsDescendantOf(*spin));
    EXPECT_TRUE(ch->arm2->IsDescendantOf(*spin));
    EXPECT_NE(ch->arm1->Parent(), &root);
    EXPECT_EQ(ch->arm1->Parent(), ch->arm2->Parent());
    // Arm1's stroke (its +x) runs out to the fighter's left, Arm2's to its right.
    EXPECT_NEAR(glm::dot(ch->arm1->Right(), root.Right()), -1, 1e-4f);
    EXPECT_NEAR(glm::dot(ch->arm2->Right(), root.Right()), 1, 1e-4f);
    // A quarter turn of the spin carries the right shoulder a quarter round.
    auto across = [&] {
      Vec3 d = ch->arm2->Position() - root.Position();
      return glm::normalize(Vec3(d.x, 0, d.z));
    };
    const Vec3 before = across();
    spin->RotateLocal(math::kUp, 90);
    EXPECT_NEAR(glm::dot(across(), before), 0, 1e-4f);
  }
}

}  // namespace
