// The arm builder's immediate arms: brick chains laid from a sketch,
// ready-made arms, and centring a sketch.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "armbuild/MeshCreator.h"
#include "core/physics/BoxCollider.h"
#include "core/render/MeshFilter.h"
#include "core/render/MeshRenderer.h"
#include "core/render/Primitives.h"
#include "support/TestEngine.h"

class BrickArmsProbe {
 public:
  static Vec2 CalculateCenter(MeshCreator& m, std::vector<Vec2>& p) { return m.CalculateCenter(p); }
};

namespace {

using Points = std::vector<Vec2>;

class BrickArmsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    creator = &scene().CreateNode("MeshCreator").AddComponent<MeshCreator>();
    creator->Xscale = 2;
    creator->Yscale = 1;
    creator->size = 0.5f;
    creator->brickFactor = 1.5f;
    brick = &scene().CreateTemplate("Brick");
    brick->AddComponent<BoxCollider>();
    SceneNode& look = scene().CreateNode("Look", brick);
    look.AddComponent<MeshFilter>().mesh = Primitives::Cube();
    templateMaterial = MakeMaterial(Rgba(1, 1, 1, 1), "brick");
    look.AddComponent<MeshRenderer>().material = templateMaterial;
    target = &scene().CreateNode("Arm");
    Frames(1);
  }

  // `count` bricks laid from a straight sketch of count + 1 points.
  std::vector<SceneNode*> Lay(SceneNode* t, int count) {
    Points p;
    for (int i = 0; i <= count; ++i) p.push_back({float(i) * 10, 0});
    creator->MakeArms(&p, {t}, Rgba(1, 1, 1, 1), brick);
    return t->Children();
  }

  MeshCreator* creator = nullptr;
  SceneNode* brick = nullptr;
  SceneNode* target = nullptr;
  MaterialPtr templateMaterial;
};

TEST_F(BrickArmsTest, ScalesTheSketchAndLaysABrickPerSegment) {
  target->SetPosition({3, 2, 1});
  target->SetEulerAngles({0, 30, 0});
  target->SetLocalScale(Vec3(2));
  creator->triggerColliders = false;
  Points p{{4, 1}, {6, 3}};
  const Rgba red(0.9f, 0.1f, 0.1f, 1);
  creator->MakeArms(&p, {target}, red, brick);

  EXPECT_EQ(p, (Points{{0, 0}, {2, 1}}));
  ASSERT_EQ(target->ChildCount(), 1u);
  SceneNode& b = *target->Child(0);
  EXPECT_LT(glm::distance(b.LocalPosition(), Vec3(1, 0.5f, 0)), 1e-5f);
  EXPECT_LT(glm::distance(b.LocalScale(), Vec3(0.5f, 0.5f, std::sqrt(5.0f) * 1.5f)), 1e-5f);
  const Vec3 toEnd = glm::normalize(target->TransformPoint(Vec3(2, 1, 0)) - b.Position());
  EXPECT_LT(glm::distance(b.Forward(), toEnd), 1e-4f);
  EXPECT_FALSE(b.GetComponent<BoxCollider>()->IsTrigger());
  MeshRenderer* look = b.GetComponentInChildren<MeshRenderer>();
  ASSERT_NE(look, nullptr);
  EXPECT_EQ(look->material->color, red);
  EXPECT_EQ(templateMaterial->color, Rgba(1, 1, 1, 1));  // its own instance

  creator->triggerColliders = true;
  Points again{{4, 1}, {6, 3}};
  creator->MakeArms(&again, {target}, red, brick);
  EXPECT_TRUE(b.GetComponent<BoxCollider>()->IsTrigger());
  EXPECT_EQ(target->Child(0), &b);
}

TEST_F(BrickArmsTest, ReusesBricksInOrderAndTrimsTheSurplus) {
  struct Case {
    int before;
    int points;
    size_t after;
  } cases[] = {
      {6, 4, 3},  // bricks 0..2 moved into place, 3..5 destroyed
      {6, 7, 6},  // all six reused, none added
      {5, 5, 4},  // as many bricks as points: the last one goes
      {4, 1, 0},  // a single point lays nothing and clears the arm
      {2, 5, 4},  // two reused, two copied
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("before " + std::to_string(c.before) + ", points " + std::to_string(c.points));
    SceneNode& t = scene().CreateNode("Arm");
    std::vector<SceneNode*> old = Lay(&t, c.before);
    ASSERT_EQ(old.size(), size_t(c.before));
    Points p;
    for (int i = 0; i < c.points; ++i) p.push_back({float(i), float(i % 2)});
    creator->MakeArms(&p, {&t}, Rgba(0, 1, 0, 1), brick);
    // Bricks of one call and the next in the same frame: the doomed ones no
    // longer count.
    Points same = p;
    creator->MakeArms(&same, {&t}, Rgba(0, 1, 0, 1), brick);
    Frames(1);
    ASSERT_EQ(t.ChildCount(), c.after);
    for (size_t i = 0; i < c.after; ++i) {
      if (i < old.size()) {
        EXPECT_EQ(t.Child(i), old[i]) << i;
      }
      Vec2 mid = (same[i] + same[i + 1]) * 0.5f;
      EXPECT_LT(glm::distance(t.Child(i)->LocalPosition(), Vec3(mid, 0)), 1e-5f) << i;
    }
  }
}

TEST_F(BrickArmsTest, MissingArgumentsLayNothing) {
  SceneNode& second = scene().CreateNode("Arm2");
  SceneNode& gone = scene().CreateNode("Gone");
  scene().Destroy(gone);

  // A destroyed first target stops the whole build; a later none stops
  // it there.
  Points p{{4, 1}, {6, 3}, {8, 1}};
  creator->MakeArms(&p, {&gone, target, &second}, Rgba(1, 0, 0, 1), brick);
  EXPECT_EQ(p, (Points{{0, 0}, {2, 1}, {4, 0}}));
  EXPECT_EQ(target->ChildCount(), 0u);
  EXPECT_EQ(second.ChildCount(), 0u);
  Points q{{0, 0}, {1, 0}};
  creator->MakeArms(&q, {target, nullptr, &second}, Rgba(1, 0, 0, 1), brick);
  EXPECT_EQ(target->ChildCount(), 1u);
  EXPECT_EQ(second.ChildCount(), 0u);

  // No sketch, an empty one, no targets: nothing (the sketch is still
  // rewritten).
  creator->MakeArms(nullptr, {target}, Rgba(1, 0, 0, 1), brick);
  Points empty;
  creator->MakeArms(&empty, {target}, Rgba(1, 0, 0, 1), brick);
  Points r{{1, 1}, {2, 2}};
  creator->MakeArms(&r, {}, Rgba(1, 0, 0, 1), brick);
  EXPECT_EQ(r, (Points{{0, 0}, {1, 0.5f}}));
  EXPECT_EQ(target->ChildCount(), 1u);

  // No template: the reused bricks are laid, none are made.
  Points longer{{0, 0}, {1, 0}, {2, 0}};
  creator->MakeArms(&longer, {target}, Rgba(1, 0, 0, 1), nullptr);
  EXPECT_EQ(target->ChildCount(), 1u);

  // Points that are not numbers are dropped before the build.
  const float nan = std::nanf("");
  Points bad{{0, 0}, {nan, 1}, {2, 0}};
  creator->MakeArms(&bad, {target}, Rgba(1, 0, 0, 1), brick);
  EXPECT_EQ(bad.size(), 2u);
  EXPECT_EQ(target->ChildCount(), 1u);
  EXPECT_TRUE(math::IsFinite(target->Child(0)->LocalScale()));
}

// A ready-made arm: two segments, the first child of each with a renderer,
// except a third segment with none.
SceneNode& PreMade(Scene& s, const std::string& name) {
  SceneNode& arm = s.CreateTemplate(name);
  for (int i = 0; i < 3; ++i) {
    SceneNode& seg = s.CreateNode("Segment", &arm);
    SceneNode& look = s.CreateNode("Look", &seg);
    if (i < 2) look.AddComponent<MeshRenderer>();
  }
  arm.SetLocalPosition({0, 0, 0.5f});
  return arm;
}

TEST_F(BrickArmsTest, PreMadeArmsGoOnBothArmNodes) {
  SceneNode& left = scene().CreateNode("Arm1");
  SceneNode& right = scene().CreateNode("Arm2");
  scene().CreateNode("Keep", &right);
  creator->GiveRandomPreMAdeArm({&left, &right}, Rgba(1, 0, 0, 1));  // no templates: nothing
  EXPECT_EQ(left.ChildCount(), 0u);

  creator->preMadeArms = {&PreMade(scene(), "A")};
  // The first node has no child: neither node loses one.
  creator->GiveRandomPreMAdeArm({&left, &right}, Rgba(0, 0, 1, 1));
  Frames(1);
  ASSERT_EQ(left.ChildCount(), 1u);
  ASSERT_EQ(right.ChildCount(), 2u);
  EXPECT_EQ(right.Child(0)->Name(), "Keep");
  for (SceneNode* copy : {left.Child(0), right.Child(1)}) {
    EXPECT_EQ(copy->Name(), "A");
    EXPECT_EQ(copy->LocalPosition(), Vec3(0, 0, 0.5f));
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(copy->Child(i)->Child(0)->GetComponent<MeshRenderer>()->material->color, Rgba(0, 0, 1, 1));
  }
  EXPECT_NE(left.Child(0)->Child(0)->Child(0)->GetComponent<MeshRenderer>()->material,
            right.Child(1)->Child(0)->Child(0)->GetComponent<MeshRenderer>()->material);

  // From now on the first child of each is replaced.
  creator->GiveRandomPreMAdeArm({&left, &right}, Rgba(0, 1, 0, 1));
  Frames(1);
  ASSERT_EQ(left.ChildCount(), 1u);
  ASSERT_EQ(right.ChildCount(), 2u);
  EXPECT_EQ(right.Child(0)->Name(), "A");

  // Two templates: both arms always get the same one, and each turns up.
  creator->preMadeArms.push_back(&PreMade(scene(), "B"));
  std::set<std::string> seen;
  for (int i = 0; i < 40; ++i) {
    creator->GiveRandomPreMAdeArm({&left, &right}, Rgba(0, 1, 0, 1));
    Frames(1);
    ASSERT_EQ(left.ChildCount(), 1u);
    EXPECT_EQ(left.Child(0)->Name(), right.Child(right.ChildCount() - 1)->Name());
    seen.insert(left.Child(0)->Name());
  }
  EXPECT_EQ(seen, (std::set<std::string>{"A", "B"}));

  // Fewer than two arm nodes: nothing changes.
  SceneNode* before = left.Child(0);
  creator->GiveRandomPreMAdeArm({&left}, Rgba(0, 1, 0, 1));
  Frames(1);
  EXPECT_EQ(left.Child(0), before);
}

TEST_F(BrickArmsTest, CalculateCenterSubtractsTheMean) {
  Points p{{0, 0}, {2, 0}, {4, 6}};
  EXPECT_EQ(BrickArmsProbe::CalculateCenter(*creator, p), Vec2(2, 2));
  EXPECT_EQ(p, (Points{{-2, -2}, {0, -2}, {2, 4}}));
  Points empty;
  Vec2 m = BrickArmsProbe::CalculateCenter(*creator, empty);
  EXPECT_TRUE(std::isnan(m.x) && std::isnan(m.y));
  EXPECT_TRUE(empty.empty());
}

}  // namespace
