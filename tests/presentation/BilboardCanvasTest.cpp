/*
 * Checks how BilboardCanvas turns a label node toward the node carrying the CameraController. One
 * test moves that rig between frames and expects the label to turn after it without moving; the
 * other has no rig and expects the rotation to stay put.
 */
#include <gtest/gtest.h>

#include "presentation/BilboardCanvas.h"
#include "presentation/CameraController.h"
#include "support/TestEngine.h"

namespace {

class BilboardCanvasTest : public EngineTest {};

TEST_F(BilboardCanvasTest, LabelFacesTheRigEveryFrameWithWorldUp) {
  SceneNode* rig = nullptr;
  SceneNode* label = nullptr;
  scene().LoadNow([&](Scene& s) {
    rig = &s.CreateNode("rig");
    rig->SetPosition({0, 0, -10});
    auto& cc = rig->AddComponent<CameraController>();
    // Keeps the rig where the test puts it, so the expected directions follow from its position
    // alone.
    cc.AutoTakePosition = false;
    label = &s.CreateNode("label");
    label->SetPosition({0, 0, 0});
    label->AddComponent<BilboardCanvas>();
  });
  Frames(1);
  EXPECT_NEAR(glm::distance(label->Forward(), Vec3(0, 0, -1)), 0, 1e-5f);
  EXPECT_NEAR(glm::distance(label->Up(), Vec3(0, 1, 0)), 0, 1e-5f);

  rig->SetPosition({10, 10, 0});
  Frames(1);
  // From the origin to (10, 10, 0), normalized: forward points from the label to the rig.
  EXPECT_NEAR(glm::distance(label->Forward(), glm::normalize(Vec3(1, 1, 0))), 0, 1e-5f);
  EXPECT_GT(label->Up().y, 0.0f) << "up stays as close to world up as it can";
  EXPECT_EQ(label->Position(), Vec3(0)) << "only the orientation changes";
}

TEST_F(BilboardCanvasTest, LabelWithoutARigStaysAsItIs) {
  SceneNode* label = nullptr;
  scene().LoadNow([&](Scene& s) {
    label = &s.CreateNode("label");
    label->SetEulerAngles({0, 30, 0});
    label->AddComponent<BilboardCanvas>();
  });
  Quat before = label->Rotation();
  Frames(3);
  EXPECT_NEAR(glm::length(glm::vec4(label->Rotation().x - before.x, label->Rotation().y - before.y,
                                    label->Rotation().z - before.z, label->Rotation().w - before.w)),
              0, 1e-6f);
}

}  // namespace
