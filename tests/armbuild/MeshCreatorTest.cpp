/*
 * Tests the builder that turns a drawn sketch into an arm mesh with box colliders. GetSplineArm or
 * Queue adds a job; at one end of frame the job's points go through the spline and extruder of the
 * builder node, and at the next the finished node is copied under the job's parent. One builder
 * serves all jobs, so a copy and the next build share a frame, and n valid jobs need n + 1 frames.
 * Sketches are shared pointers that the builder changes in place, which several tests read back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "armbuild/ArmSegment.h"
#include "armbuild/Layers.h"
#include "armbuild/MeshCreator.h"
#include "core/physics/BoxCollider.h"
#include "core/physics/RigidBody.h"
#include "core/platform/Log.h"
#include "core/render/MeshFilter.h"
#include "core/render/MeshRenderer.h"
#include "support/TestEngine.h"

namespace {

SketchPoints Sketch(std::initializer_list<Vec2> pts) { return std::make_shared<std::vector<Vec2>>(pts); }

// Points step along x with a sine wave in y, so none coincide; n points make n - 1 segments and as
// many boxes.
SketchPoints Line(int n, float step = 2) {
  auto s = std::make_shared<std::vector<Vec2>>();
  for (int i = 0; i < n; ++i) s->push_back({float(i) * step, std::sin(float(i)) * 3});
  return s;
}

class MeshCreatorTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The builder works out of play, far below the arena.
    SceneNode& workshop = scene().CreateNode("workshop");
    workshop.SetPosition({0, -1000, 0});
    builder = &scene().CreateNode("builder", &workshop);
    builder->AddComponent<MeshFilter>();
    builder->AddComponent<MeshRenderer>().material = MakeMaterial(Rgba(1, 1, 1, 1), "arm");
    curve = &builder->AddComponent<Spline>();
    extruder = &builder->AddComponent<SplineExtruder>();
    extruder->source = ArmSegment::Rounded();
    SceneNode& host = scene().CreateNode("meshCreator");
    creator = &host.AddComponent<MeshCreator>();
    creator->spline = curve;
    creator->splineMesh = extruder;
    // The creator and the extruder share one curve, so the points of a job reach the mesh through
    // it.
    extruder->spline = curve;
    // The scene's arm behaviour, recorded: which copies got it, and whether
    // their rigid body was already there.
    creator->armBehaviour = [this](SceneNode& arm) {
      behaved.push_back(&arm);
      // Once false this stays false, so a single copy without a rigid body is enough to fail the
      // check.
      bodiedWhenBehaved = bodiedWhenBehaved && arm.GetComponent<RigidBody>();
    };
    parent = &scene().CreateNode("arm1");
    Frames(1);  // start hooks: the queue runs from here on
  }

  std::vector<Ref<SceneNode>> To(SceneNode* n) { return {Ref<SceneNode>(n)}; }
  void Request(const SketchPoints& s, SceneNode* target, Rgba color = Rgba(1, 0, 0, 1)) {
    creator->GetSplineArm(s, To(target), color, true);
  }
  // The arm placed under `p`: its first child.
  SceneNode* ArmOf(SceneNode* p) { return p->ChildCount() ? p->Child(0) : nullptr; }

  SceneNode* builder = nullptr;
  Spline* curve = nullptr;
  SplineExtruder* extruder = nullptr;
  MeshCreator* creator = nullptr;
  SceneNode* parent = nullptr;
  std::vector<SceneNode*> behaved;
  bool bodiedWhenBehaved = true;
};

TEST_F(MeshCreatorTest, ShiftsTheSketchBuildsThenCopiesOneFrameLater) {
  EXPECT_EQ(MeshCreator::meshCreator.In(scene()).Get(), creator);
  auto sketch = Sketch({{5, 2}, {3, 4}, {3, -1}, {6, 0}});
  Request(sketch, parent, Rgba(0.2f, 0.4f, 0.6f, 1));
  Frames(1);
  // The leftmost point is the first of the two with x = 3.
  const std::vector<Vec2> shifted{{2, -2}, {0, 0}, {0, -5}, {3, -4}};
  // The point (3, 4) is subtracted from all: (5, 2) becomes (2, -2) and (3, -1) becomes (0, -5).
  // The caller's own sketch is rewritten.
  EXPECT_EQ(*sketch, shifted);
  EXPECT_EQ(builder->ChildCount(), 3u);
  ASSERT_EQ(curve->PointCount(), 4u);
  EXPECT_EQ(curve->Points()[2].position, Vec3(0, -5, 0));
  EXPECT_EQ(curve->Points()[2].normal, Vec3(0, 0, 1));
  EXPECT_EQ(curve->Points()[2].size, 3);
  // Two per curve point: 8 for four points here, 4 for two points in the next test.
  EXPECT_EQ(extruder->GetChannel(0).count, 8);
  EXPECT_EQ(parent->ChildCount(), 0u);  // placed at the next end of frame

  Frames(1);
  SceneNode* arm = ArmOf(parent);
  ASSERT_NE(arm, nullptr);
  // The copy sits exactly on its parent and keeps nothing of the builder's place 1000 units below.
  EXPECT_EQ(arm->LocalPosition(), Vec3(0));
  EXPECT_EQ(arm->LocalRotation(), math::Identity());
  EXPECT_EQ(arm->LocalScale(), Vec3(1));
  EXPECT_EQ(arm->Layer(), Layers::kArm);
  EXPECT_EQ(arm->ChildCount(), 3u);
  for (SceneNode* box : arm->Children()) {
    EXPECT_EQ(box->Layer(), Layers::kArm);
    EXPECT_TRUE(box->GetComponent<BoxCollider>()->IsTrigger());
  }
  auto* renderer = arm->GetComponent<MeshRenderer>();
  EXPECT_EQ(renderer->material->color, Rgba(0.2f, 0.4f, 0.6f, 1));
  // The builder stays white, so the copy was coloured through a material of its own.
  EXPECT_EQ(builder->GetComponent<MeshRenderer>()->material->color, Rgba(1, 1, 1, 1));
  ASSERT_NE(arm->GetComponent<RigidBody>(), nullptr);
  EXPECT_EQ(arm->GetComponent<RigidBody>()->GetConstraints(), uint32_t(FreezeAll));
  EXPECT_EQ(behaved, std::vector<SceneNode*>{arm});
  EXPECT_TRUE(bodiedWhenBehaved);
  // Without a spline and extruder of its own the copy is a finished shape, no longer tied to the
  // curve that later jobs overwrite.
  EXPECT_EQ(arm->GetComponent<SplineExtruder>(), nullptr);
  EXPECT_EQ(arm->GetComponent<Spline>(), nullptr);
  const Mesh& mesh = *arm->GetComponent<MeshFilter>()->mesh;
  EXPECT_TRUE(mesh.IsValid());
  EXPECT_GT(mesh.TriangleCount(), 0u);
}

TEST_F(MeshCreatorTest, LaysOneBoxPerSegmentAndRemovesSurplusBoxes) {
  Request(Sketch({{0, 0}, {3, 4}}), parent);
  Frames(1);
  ASSERT_EQ(builder->ChildCount(), 1u);
  SceneNode* box = builder->Child(0);
  // The segment from (0, 0) to (3, 4) has its middle at (1.5, 2), length 5 and direction (0.6,
  // 0.8); the box lies there, its z axis along the segment.
  EXPECT_EQ(box->LocalPosition(), Vec3(1.5f, 2, 0));
  EXPECT_EQ(box->GetComponent<BoxCollider>()->Size(), Vec3(3, 3, 5));
  EXPECT_NEAR(glm::length(box->LocalRotation() * math::kForward - Vec3(0.6f, 0.8f, 0)), 0, 1e-5f);
  EXPECT_EQ(curve->PointCount(), 2u);
  EXPECT_EQ(extruder->GetChannel(0).count, 4);

  SceneNode* other = &scene().CreateNode("arm2");
  Request(Line(10), parent);
  Request(Line(3), other);
  // Three frames for two jobs: the first builds ten points, the second copies them and builds
  // three, the third copies those.
  Frames(3);
  // The builder reused its box nodes and dropped the surplus ones.
  EXPECT_EQ(builder->ChildCount(), 2u);
  EXPECT_EQ(ArmOf(parent)->ChildCount(), 9u);
  EXPECT_EQ(ArmOf(other)->ChildCount(), 2u);
}

TEST_F(MeshCreatorTest, QueueOrderAndTiming) {
  SceneNode* a = &scene().CreateNode("a");
  SceneNode* b = &scene().CreateNode("b");
  SceneNode* keep = &scene().CreateNode("keep");
  SceneNode& old = scene().CreateNode("old arm", keep);
  Request(Sketch({{7, 7}}), keep);  // too short: dropped, costs no frame
  Request(Sketch({{0, 0}, {1, 0}}), a);
  Request(Sketch({{0, 0}, {1, 0}, {2, 0}}), b);
  Frames(1);
  EXPECT_EQ(curve->PointCount(), 2u);  // a built at the first end of frame
  Frames(1);
  EXPECT_NE(ArmOf(a), nullptr);
  EXPECT_EQ(b->ChildCount(), 0u);
  EXPECT_EQ(curve->PointCount(), 3u);  // a copied, b built, same pass
  Frames(1);
  EXPECT_NE(ArmOf(b), nullptr);
  EXPECT_EQ(ArmOf(keep), &old);
  EXPECT_TRUE(creator->jobs.empty());

  // A request or a job without parents queues nothing.
  creator->GetSplineArm(Sketch({{0, 0}, {1, 1}}), {}, Rgba(1), true);
  MeshCreator::Job orphan;
  orphan.points = Sketch({{0, 0}, {1, 1}});
  creator->Queue(orphan);
  EXPECT_TRUE(creator->jobs.empty());
}

TEST_F(MeshCreatorTest, ReplacesOnlyTheFirstChildOfTheParent) {
  SceneNode& first = scene().CreateNode("first", parent);
  SceneNode& second = scene().CreateNode("second", parent);
  Ref<SceneNode> firstRef(first);
  Request(Sketch({{0, 0}, {2, 1}}), parent);
  Frames(2);
  EXPECT_FALSE(firstRef);
  ASSERT_EQ(parent->ChildCount(), 2u);
  // The arm takes the place of the removed child at index 0, so the next build finds it there as
  // the one to replace.
  SceneNode* arm = parent->Child(0);
  EXPECT_NE(arm->GetComponent<MeshFilter>(), nullptr);
  EXPECT_EQ(parent->Child(1), &second);
  // The next build replaces the arm, not the other child.
  Request(Sketch({{0, 0}, {2, 1}, {4, 0}}), parent);
  Frames(2);
  ASSERT_EQ(parent->ChildCount(), 2u);
  EXPECT_NE(parent->Child(0), arm);
  EXPECT_EQ(parent->Child(1), &second);
}

TEST_F(MeshCreatorTest, ALoosePieceFallsWithSolidBoxes) {
  SceneNode& loose = scene().CreateNode("loose");
  loose.SetLayer(Layers::kLoose);
  loose.SetPosition({0, 20, 0});
  MeshCreator::Job job;
  job.parents = To(&loose);
  job.points = Sketch({{0, 0}, {2, 0}, {4, 1}});
  job.color = Rgba(0, 1, 0, 1);
  // With these two flags off, no arm behaviour is attached and the boxes collide as solids. The
  // piece also ends up with an unfrozen body, unlike the arm in the first test, and so it falls.
  job.addscript = false;
  job.trigger = false;
  creator->Queue(job);
  Frames(2);
  SceneNode* piece = ArmOf(&loose);
  ASSERT_NE(piece, nullptr);
  EXPECT_TRUE(behaved.empty());
  EXPECT_EQ(piece->GetComponent<RigidBody>()->GetConstraints(), uint32_t(FreezeNone));
  for (SceneNode* box : piece->Children()) EXPECT_FALSE(box->GetComponent<BoxCollider>()->IsTrigger());
  const float y0 = piece->Position().y;
  SimulateFor(0.5);
  EXPECT_LT(piece->Position().y, y0 - 0.5f);
}

// Brick-built arms keep the scene's collider mode whatever spline job was
// built last, and each spline job keeps its own.
TEST_F(MeshCreatorTest, ColliderModesBelongToTheirJobAndToTheBrickArms) {
  SceneNode& brick = scene().CreateTemplate("Brick");
  brick.AddComponent<BoxCollider>();
  SceneNode& bricks = scene().CreateNode("brick arm");
  for (bool brickTrigger : {true, false}) {
    SCOPED_TRACE(brickTrigger ? "trigger bricks" : "solid bricks");
    creator->triggerColliders = brickTrigger;
    SceneNode& piece = scene().CreateNode("piece");
    MeshCreator::Job job;
    job.parents = To(&piece);
    job.points = Sketch({{0, 0}, {2, 0}, {4, 1}});
    // The job always gets the opposite mode to the bricks, so a job that overwrote the creator's
    // setting, or took it over, would show up in both passes.
    job.trigger = !brickTrigger;
    creator->Queue(job);
    Frames(2);
    ASSERT_NE(ArmOf(&piece), nullptr);
    for (SceneNode* box : ArmOf(&piece)->Children())
      EXPECT_EQ(box->GetComponent<BoxCollider>()->IsTrigger(), !brickTrigger);
    EXPECT_EQ(creator->triggerColliders, brickTrigger);

    std::vector<Vec2> sketch{{0, 0}, {1, 0}, {2, 0}};
    // The second pass lays its two bricks over those of the first, so reused bricks must also take
    // on the new mode.
    creator->MakeArms(&sketch, To(&bricks), Rgba(1), &brick);
    ASSERT_EQ(bricks.ChildCount(), 2u);
    for (SceneNode* b : bricks.Children()) EXPECT_EQ(b->GetComponent<BoxCollider>()->IsTrigger(), brickTrigger);
  }
}

TEST_F(MeshCreatorTest, EarlierCopiesKeepTheirShape) {
  SceneNode* other = &scene().CreateNode("arm2");
  Request(Sketch({{0, 0}, {4, 4}, {8, 0}}), parent);
  Frames(2);
  const MeshPtr kept = ArmOf(parent)->GetComponent<MeshFilter>()->mesh;
  // The positions are copied by value, since comparing the mesh pointer alone would miss a builder
  // that rewrote the shared mesh in place.
  const std::vector<Vec3> shape = kept->positions;
  Request(Line(12), other);
  Request(Sketch({{0, 0}, {0, 9}}), other);
  Frames(4);
  EXPECT_EQ(ArmOf(parent)->GetComponent<MeshFilter>()->mesh, kept);
  EXPECT_EQ(kept->positions, shape);
  EXPECT_NE(ArmOf(other)->GetComponent<MeshFilter>()->mesh, kept);
}

TEST_F(MeshCreatorTest, OneSketchForTwoArmsShiftsOnce) {
  SceneNode* arm2 = &scene().CreateNode("arm2");
  auto sketch = Sketch({{10, 5}, {12, 7}, {15, 5}});
  Request(sketch, parent);
  // The first job subtracts (10, 5). The second works on the sketch already shifted; its leftmost
  // point is then (0, 0), so subtracting it again changes nothing.
  Request(sketch, arm2);
  Frames(3);
  const std::vector<Vec2> shifted{{0, 0}, {2, 2}, {5, 0}};
  EXPECT_EQ(*sketch, shifted);
  EXPECT_EQ(ArmOf(parent)->Child(1)->LocalPosition(), ArmOf(arm2)->Child(1)->LocalPosition());
}

TEST_F(MeshCreatorTest, AJobWhoseFirstParentIsGoneIsDropped) {
  SceneNode& doomed = scene().CreateNode("doomed");
  SceneNode* second = &scene().CreateNode("second");
  creator->GetSplineArm(Sketch({{0, 0}, {1, 0}}), {Ref<SceneNode>(doomed), Ref<SceneNode>(second)}, Rgba(1), false);
  Frames(1);  // built
  // The first parent goes between the build and the copy; the job is then dropped whole, so the
  // second parent gets nothing though it is still there.
  scene().Destroy(doomed);
  Frames(2);
  EXPECT_EQ(second->ChildCount(), 0u);
  EXPECT_EQ(curve->PointCount(), 2u);  // the builder keeps that mesh
}

TEST_F(MeshCreatorTest, NeverPlacesAnArmInsideTheBuilder) {
  Request(Sketch({{0, 0}, {1, 0}, {2, 1}}), parent);
  Frames(2);
  Log::Capture log;
  creator->GetSplineArm(Sketch({{0, 0}, {1, 0}}), {Ref<SceneNode>(builder), Ref<SceneNode>(builder->Child(0))},
                        Rgba(1), true);
  Frames(2);
  // Only the placement is refused, once for the builder and once for its child, hence two lines.
  // The two-point sketch was still built, which leaves the builder with one box.
  EXPECT_EQ(log.Count("MeshCreator cannot place an arm inside its own builder node builder"), 2);
  EXPECT_EQ(builder->ChildCount(), 1u);
  EXPECT_EQ(builder->Child(0)->ChildCount(), 0u);
}

TEST_F(MeshCreatorTest, HostileSketchesStayFiniteAndBounded) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Takes the arm afresh in each block, because a new build on the same parent replaces the one
  // checked before.
  auto check = [&](SceneNode* arm) {
    ASSERT_NE(arm, nullptr);
    EXPECT_TRUE(arm->GetComponent<MeshFilter>()->mesh->IsValid());
    for (SceneNode* box : arm->Children()) {
      EXPECT_TRUE(math::IsFinite(box->LocalPosition()));
      EXPECT_TRUE(math::IsFinite(box->LocalRotation()));
      EXPECT_TRUE(math::IsFinite(box->GetComponent<BoxCollider>()->Size()));
    }
  };
  {
    SCOPED_TRACE("non-finite points");
    Log::Capture log;
    // Dropped are the nan point, the two infinite ones and 1e30, which is finite but too large;
    // (0, 0), (3, 1) and (5, 0) stay and make two boxes.
    auto s = Sketch({{0, 0}, {nan, 1}, {2, inf}, {3, 1}, {-inf, 0}, {1e30f, 2}, {5, 0}});
    Request(s, parent);
    Frames(2);
    EXPECT_TRUE(log.Contains("MeshCreator dropped 4 sketch points"));
    EXPECT_EQ(s->size(), 3u);
    check(ArmOf(parent));
    EXPECT_EQ(ArmOf(parent)->ChildCount(), 2u);
  }
  {
    SCOPED_TRACE("repeated points");
    // Repeats are kept: five points make four boxes, and the first has length 0. A zero-length
    // segment has no direction, so its rotation is where a non-finite value could come from.
    Request(Sketch({{1, 1}, {1, 1}, {1, 1}, {4, 2}, {4, 2}}), parent);
    Frames(2);
    check(ArmOf(parent));
    EXPECT_EQ(ArmOf(parent)->ChildCount(), 4u);
    EXPECT_EQ(ArmOf(parent)->Child(0)->GetComponent<BoxCollider>()->Size().z, 0);
    EXPECT_GT(ArmOf(parent)->GetComponent<MeshFilter>()->mesh->TriangleCount(), 0u);
  }
  {
    SCOPED_TRACE("all points the same");
    Request(Sketch({{1, 1}, {1, 1}}), parent);
    Frames(2);
    check(ArmOf(parent));
    // The only segment has no length, so the mesh has no triangles, yet it must still be valid and
    // placed.
    EXPECT_EQ(ArmOf(parent)->GetComponent<MeshFilter>()->mesh->TriangleCount(), 0u);
  }
  {
    SCOPED_TRACE("thousands of points");
    Log::Capture log;
    auto s = Line(5000, 0.5f);
    Request(s, parent);
    Frames(2);
    EXPECT_TRUE(log.Contains("MeshCreator cut a sketch of 5000 points to 1000"));
    EXPECT_EQ(s->size(), MeshCreator::kMaxPoints);
    check(ArmOf(parent));
    // The cut leaves 1000 points and so 999 boxes.
    EXPECT_EQ(ArmOf(parent)->ChildCount(), MeshCreator::kMaxPoints - 1);
  }
}

}  // namespace
