// Rigid bodies against the real Bullet world: gravity, resting, forces as
// accelerations, freezing, the kinematic switch, teleports and bad input.

#include <cmath>

#include "physics/PhysicsFixture.h"

TEST_F(PhysicsTest, DefaultsAreMassOneWithGravity) {
  RigidBody& rb = CreateBox("b", Vec3(0));
  EXPECT_EQ(rb.Mass(), 1);
  EXPECT_TRUE(rb.UseGravity());
  EXPECT_FALSE(rb.IsKinematic());
  EXPECT_EQ(rb.GetConstraints(), FreezeNone);
  EXPECT_EQ(World().BodyCount(), 1);
}

TEST_F(PhysicsTest, BoxFallsAtGAndRestsOnTheFloor) {
  RigidBody& free = CreateBox("free", Vec3(100, 50, 0));
  CreateFloor();
  RigidBody& box = CreateBox("box", Vec3(0, 3, 0));
  const float dt = engine->clock.fixedDeltaTime;
  Steps(25);
  const float t = 25 * dt;
  EXPECT_NEAR(free.Velocity().y, -9.81f * t, 1e-3f);
  // Semi-implicit Euler: the drop is g * dt^2 * n(n+1)/2.
  EXPECT_NEAR(free.Node().Position().y, 50 - 9.81f * dt * dt * 25 * 26 / 2, 1e-3f);

  SimulateFor(3);
  // A unit box whose bottom face lies on the floor's top at height 0 has its centre at 0.5; the
  // margins allow for contact settling.
  EXPECT_NEAR(box.Node().Position().y, 0.5f, 0.03f);
  EXPECT_NEAR(glm::length(box.Velocity()), 0, 0.05f);
  EXPECT_NEAR(box.Node().Position().x, 0, 0.01f);
}

TEST_F(PhysicsTest, AccelerationChangesVelocityAlikeWhateverTheMass) {
  World().SetGravity(Vec3(0));
  RigidBody& light = CreateBox("light", Vec3(0), Vec3(1), 1);
  RigidBody& heavy = CreateBox("heavy", Vec3(10, 0, 0), Vec3(1), 10);
  Steps(1);
  light.AddAcceleration(Vec3(5, 0, 0));
  heavy.AddAcceleration(Vec3(5, 0, 0));
  Steps(1);
  const float dv = 5 * engine->clock.fixedDeltaTime;
  EXPECT_NEAR(light.Velocity().x, dv, 1e-5f);
  EXPECT_NEAR(heavy.Velocity().x, dv, 1e-5f);
  // It lasts one step only.
  Steps(3);
  // With gravity off, an acceleration that stayed applied would have reached 4 * dv by now, after
  // one step plus three.
  EXPECT_NEAR(heavy.Velocity().x, dv, 1e-5f);

  // A force in newtons does depend on the mass; a velocity change does not.
  light.AddForce(Vec3(0, 10, 0));
  heavy.AddForce(Vec3(0, 10, 0));
  heavy.AddVelocityChange(Vec3(0, 0, 2));
  Steps(1);
  EXPECT_NEAR(light.Velocity().y, 10 * engine->clock.fixedDeltaTime, 1e-4f);
  // A force of 10 on mass 10 gives an acceleration of 1, so one step adds 1 * dt, against 10 * dt
  // for mass 1.
  EXPECT_NEAR(heavy.Velocity().y, 1 * engine->clock.fixedDeltaTime, 1e-4f);
  EXPECT_NEAR(heavy.Velocity().z, 2, 1e-5f);
}

TEST_F(PhysicsTest, FrozenBodyFollowsItsMovingParentUnderGravity) {
  SceneNode& fighter = scene().CreateNode("fighter");
  SceneNode& arm = scene().CreateNode("arm", &fighter);
  arm.SetLocalPosition(Vec3(1, 2, 0));
  arm.AddComponent<BoxCollider>().SetTrigger(true);
  RigidBody& rb = arm.AddComponent<RigidBody>();
  rb.SetConstraints(FreezeAll);
  for (int i = 0; i < 60; ++i) {
    fighter.Translate(Vec3(0.1f, 0, 0));
    fighter.RotateWorld(math::kUp, 3);
    Steps(1);
    // The parent both walks and turns, so the expected place comes from its transform rather than
    // from a running offset.
    ASSERT_NEAR(glm::distance(arm.Position(), fighter.TransformPoint(Vec3(1, 2, 0))), 0, 1e-4f) << i;
  }
  EXPECT_NEAR(arm.LocalPosition().y, 2, 1e-5f);
  // The Bullet body went along: a sphere query finds its box at the new place.
  auto hits = World().OverlapSphere(arm.Position(), 0.1f);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(&hits[0]->Node(), &arm);
}

TEST_F(PhysicsTest, PartialFreezingKeepsAnAxis) {
  RigidBody& rb = CreateBox("b", Vec3(0, 5, 0));
  rb.SetConstraints(FreezePositionY | FreezeRotation);
  rb.SetVelocity(Vec3(1, 3, 0));
  Steps(10);
  // Neither the starting upward speed of 3 nor gravity may move the frozen axis, while x still
  // covers 10 steps at speed 1.
  EXPECT_NEAR(rb.Node().Position().y, 5, 1e-5f);
  EXPECT_NEAR(rb.Node().Position().x, 10 * engine->clock.fixedDeltaTime, 1e-4f);
  EXPECT_EQ(rb.Velocity().y, 0);
}

TEST_F(PhysicsTest, KinematicSwitchHoldsAndReleases) {
  CreateFloor();
  RigidBody& rb = CreateBox("b", Vec3(0, 5, 0));
  rb.SetKinematic(true);
  SimulateFor(0.5);
  EXPECT_NEAR(rb.Node().Position().y, 5, 1e-5f);
  rb.Node().SetPosition(Vec3(2, 4, 0));  // a kinematic body follows its node
  Steps(1);
  // A radius of 0.1 around height 4 stays clear of the floor, so the one hit is the box at its new
  // place.
  EXPECT_EQ(World().OverlapSphere(Vec3(2, 4, 0), 0.1f).size(), 1u);
  rb.SetKinematic(false);
  SimulateFor(0.5);
  EXPECT_LT(rb.Node().Position().y, 4);
}

TEST_F(PhysicsTest, MovingTheNodeTeleportsAndKeepsVelocity) {
  World().SetGravity(Vec3(0));
  RigidBody& rb = CreateBox("b", Vec3(0));
  rb.SetVelocity(Vec3(0, 0, 3));
  Steps(2);
  rb.Node().SetPosition(Vec3(20, 0, 0));
  Steps(1);
  EXPECT_NEAR(rb.Velocity().z, 3, 1e-5f);
  EXPECT_NEAR(rb.Node().Position().x, 20, 1e-5f);
  // The two steps before the move had carried z to 6 * dt; setting the node wipes that, and the
  // one step after it adds 3 * dt.
  EXPECT_NEAR(rb.Node().Position().z, 3 * engine->clock.fixedDeltaTime, 1e-4f);
}

TEST_F(PhysicsTest, GrowingMassAndScaleKeepsTheBodyOnTheFloor) {
  CreateFloor();
  RigidBody& rb = CreateBox("b", Vec3(0, 0.5f, 0));
  SimulateFor(0.5);
  rb.SetMass(rb.Mass() + 1);
  rb.Node().SetLocalScale(Vec3(2));
  // Doubling the scale puts the lower face 1 below the centre, so the centre must rise from 0.5 to
  // 1 before the next step, or the box would start 0.5 deep in the floor.
  rb.Node().SetPosition(Vec3(0, 1, 0));
  SimulateFor(1);
  EXPECT_EQ(rb.Mass(), 2);
  EXPECT_NEAR(rb.Node().Position().y, 1, 0.03f);  // the box is 2 high now
}

TEST_F(PhysicsTest, NonFiniteInputIsRefusedAndTheBodyKeepsItsState) {
  World().SetGravity(Vec3(0));
  RigidBody& rb = CreateBox("b", Vec3(1, 2, 3));
  rb.SetVelocity(Vec3(1, 0, 0));
  Steps(1);
  const float nan = std::nanf("");
  const float inf = INFINITY;
  Log::Capture log;
  rb.SetVelocity(Vec3(nan, 0, 0));
  rb.SetAngularVelocity(Vec3(0, inf, 0));
  rb.AddForce(Vec3(inf, 0, 0));
  rb.AddAcceleration(Vec3(0, nan, 0));
  rb.AddVelocityChange(Vec3(0, 0, -inf));
  rb.SetMass(nan);
  rb.SetMass(-1);
  rb.Node().SetPosition(Vec3(nan, 0, 0));
  rb.Node().GetComponent<BoxCollider>()->SetSize(Vec3(inf, 1, 1));
  rb.Node().GetComponent<BoxCollider>()->SetCenter(Vec3(nan));
  World().SetGravity(Vec3(0, nan, 0));
  // One warning for each of the eleven refused calls, including the finite but negative mass;
  // another bad call above needs this count raised.
  EXPECT_EQ(log.Warnings(), 11);
  Steps(1);
  EXPECT_EQ(rb.Velocity(), Vec3(1, 0, 0));
  EXPECT_EQ(rb.AngularVelocity(), Vec3(0));
  EXPECT_EQ(rb.Mass(), 1);
  EXPECT_EQ(rb.Node().GetComponent<BoxCollider>()->Size(), Vec3(1));
  // One step ran before the bad calls and one after, both at speed 1 along x, so the refused NaN
  // position left no trace.
  EXPECT_NEAR(rb.Node().Position().x, 1 + 2 * engine->clock.fixedDeltaTime, 1e-4f);
  EXPECT_TRUE(math::IsFinite(World().Gravity()));
}

TEST_F(PhysicsTest, AnAccelerationWhoseForceOverflowsIsRefused) {
  World().SetGravity(Vec3(0));
  RigidBody& rb = CreateBox("heavy", Vec3(0, 2, 0), Vec3(1), 1e20f);
  rb.SetVelocity(Vec3(1, 0, 0));
  Steps(1);
  Log::Capture log;
  // 1e20 times a mass of 1e20 is 1e40, past the float limit of about 3.4e38, so checking the
  // argument alone would let infinity through.
  rb.AddAcceleration(Vec3(0, 1e20f, 0));  // finite, but a * mass is not
  Steps(1);
  EXPECT_EQ(log.Warnings(), 1);
  EXPECT_FALSE(log.Contains("left the finite numbers"));
  EXPECT_EQ(rb.Velocity(), Vec3(1, 0, 0));
}

TEST_F(PhysicsTest, ZeroSizeBoxCollidesAsAPoint) {
  CreateFloor();
  RigidBody& rb = CreateBox("point", Vec3(0, 2, 0), Vec3(0));
  SimulateFor(2);
  // With no half height, the centre itself comes to rest at floor level, not at 0.5.
  EXPECT_NEAR(rb.Node().Position().y, 0, 0.05f);
  // The sphere reaches from 0.1 below the resting point to 0.3 above it, so it takes in both the
  // point and the floor.
  EXPECT_EQ(World().OverlapSphere(rb.Node().Position() + Vec3(0, 0.1f, 0), 0.2f).size(), 2u);
}

TEST_F(PhysicsTest, BrokenBranchFallsAsOneCompoundBody) {
  // Three bricks, each with a frozen body and a trigger box, under an arm;
  // the second brick breaks off and takes the third along.
  SceneNode& arm = scene().CreateNode("arm");
  arm.SetPosition(Vec3(0, 5, 0));
  std::vector<SceneNode*> bricks;
  for (int i = 0; i < 3; ++i) {
    SceneNode& b = scene().CreateNode("brick", &arm);
    b.SetLocalPosition(Vec3(float(i), 0, 0));
    b.AddComponent<BoxCollider>().SetTrigger(true);
    b.AddComponent<RigidBody>().SetConstraints(FreezeAll);
    bricks.push_back(&b);
  }
  Steps(1);
  SceneNode& hit = *bricks[1];
  SceneNode& tail = *bricks[2];
  // The tail must lose its own body before it can count as part of the brick's: a collider on a
  // node with its own body attaches to that one.
  scene().Destroy(tail.GetComponent<RigidBody>());
  tail.SetParent(&hit);
  tail.SetLayer(9);
  tail.GetComponent<BoxCollider>()->SetTrigger(false);
  RigidBody& rb = *hit.GetComponent<RigidBody>();
  rb.SetKinematic(false);
  rb.SetConstraints(FreezeNone);
  hit.SetParent(nullptr);
  hit.SetLayer(9);
  hit.GetComponent<BoxCollider>()->SetTrigger(false);
  EXPECT_EQ(tail.GetComponent<BoxCollider>()->AttachedRigidbody(), &rb);
  Steps(1);  // within the frame of the break: the tail already rides on the brick
  Steps(20);
  EXPECT_LT(hit.Position().y, 4.5f);
  // The bricks stand 1 apart, so the tail keeps the local offset (1, 0, 0) from the brick however
  // the pair turns while falling.
  EXPECT_NEAR(glm::distance(tail.Position(), hit.TransformPoint(Vec3(1, 0, 0))), 0, 1e-4f);
  EXPECT_NEAR(bricks[0]->Position().y, 5, 1e-5f);  // the first brick stays on the arm
  // One body for the brick left on the arm and one for the falling pair; the tail's own is gone.
  EXPECT_EQ(World().BodyCount(), 2);
}
