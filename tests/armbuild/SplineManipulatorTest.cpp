/*
 * Drives the tool on one node that also holds the mesh filter, spline and extruder it works with.
 * Points given to the tool show up in the spline and in the extruder's channel count at once,
 * while the mesh follows on the next frame. The test goes through local points, world points and
 * clearing on the same components.
 */
#include <gtest/gtest.h>

#include "armbuild/ArmSegment.h"
#include "armbuild/SplineManipulator.h"
#include "core/render/MeshFilter.h"
#include "support/TestEngine.h"

namespace {

class SplineManipulatorTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SceneNode& n = scene().CreateNode("line");
    filter = &n.AddComponent<MeshFilter>();
    curve = &n.AddComponent<Spline>();
    extruder = &n.AddComponent<SplineExtruder>();
    extruder->source = ArmSegment::Rounded();
    tool = &n.AddComponent<SplineManipulator>();
    tool->splineComputer = curve;
    tool->splineMesh = extruder;
    tool->size = 0.5f;
  }
  MeshFilter* filter = nullptr;
  Spline* curve = nullptr;
  SplineExtruder* extruder = nullptr;
  SplineManipulator* tool = nullptr;
};

TEST_F(SplineManipulatorTest, FillsTheCurveAndLetsTheExtruderCatchUp) {
  tool->MakePointsLocal({{2, 1, 0}, {4, 1, 0}, {4, 3, 1}});
  ASSERT_EQ(curve->PointCount(), 3u);
  // Local points are taken relative to the first: (4, 3, 1) less (2, 1, 0) gives (2, 2, 1), and
  // the first becomes zero.
  EXPECT_EQ(curve->Points()[0].position, Vec3(0));
  EXPECT_EQ(curve->Points()[2].position, Vec3(2, 2, 1));
  EXPECT_EQ(curve->Points()[1].normal, Vec3(0, 1, 0));
  EXPECT_EQ(curve->Points()[1].size, 0.5f);
  // Two per point: three points give 6, and the single point left after Clear gives 2.
  EXPECT_EQ(extruder->GetChannel(0).count, 6);
  const uint64_t builds = extruder->BuildCount();
  Frames(1);  // no immediate rebuild; the next update makes the mesh
  EXPECT_EQ(extruder->BuildCount(), builds + 1);
  EXPECT_TRUE(filter->mesh->IsValid());
  EXPECT_GT(filter->mesh->TriangleCount(), 0u);

  tool->MakePointsWorld({{2, 1, 0}, {4, 1, 0}});
  EXPECT_EQ(curve->Points()[0].position, Vec3(2, 1, 0));

  tool->Clear();
  ASSERT_EQ(curve->PointCount(), 1u);
  EXPECT_EQ(curve->Points()[0].size, 0);
  EXPECT_EQ(extruder->GetChannel(0).count, 2);
  Frames(1);
  EXPECT_EQ(filter->mesh->TriangleCount(), 0u);
}

}  // namespace
