/*
 * Finds the scene's rig once at start, then each frame aims the node's forward axis from its own
 * position toward the rig's.
 */
#include "presentation/BilboardCanvas.h"

#include "presentation/CameraController.h"

void BilboardCanvas::OnStart() {
  if (CameraController* rig = CameraController::camera.In(GetScene()).Get()) camera = &rig->Node();
}

void BilboardCanvas::OnFrame() {
  if (!camera) return;
  Vec3 to = camera->Position() - Node().Position();
  if (glm::dot(to, to) < 1e-12f) return;  // on the camera itself: no direction
  Node().SetRotation(math::LookRotation(to, math::kUp));
}
