/*
 * Composes the camera's pose from state kept between calls: a base rotation, a zoom and an offset
 * from the target. Physics steps and manual updates run TakePosition and then Rotate, while mouse
 * and touch input only change zoom and rotation. TakePosition backs away along the node's current
 * forward axis, so a turn made by Rotate also swings the camera around the framed point at the
 * next placement.
 */
#include "presentation/CameraController.h"

#include <algorithm>

#include "core/engine/Engine.h"

const SceneInstance<CameraController> CameraController::camera;

namespace {
// The smoothing fraction of one step: always on the fixed step, also when
// called outside a physics step.
float StepFraction(float fixedStep, float rate) { return std::clamp(fixedStep * rate, 0.0f, 1.0f); }
// Zoom bounds come from the scene; a lower bound above the upper one wins
// rather than being undefined.
float ClampZoom(float z, float lo, float hi) { return std::max(lo, std::min(z, hi)); }
}  // namespace

void CameraController::Transition::MakeTransition() const {
  if (SceneNode* node = carrier.Get()) MakeTransition(node->GetScene());
}

void CameraController::Transition::MakeTransition(const Scene& scene) const {
  CameraController* rig = camera.In(scene).Get();
  if (!rig) return;
  rig->smoothPosition = true;
  rig->smoothRotation = true;
  rig->AutoTakePosition = true;
  // Turning with the target is switched off so that BaseRotation is the whole orientation rather
  // than an addition to the carrier's angles.
  rig->turnWithTarget = false;
  rig->Target = carrier;
  rig->offSet = offset;
  rig->rotation = BaseRotation;
  rig->CamZoom = zoom;
  rig->desmoothFactor = deSmoothFactor;
}

void CameraController::OnCreate() {
  camera.Publish(*this);
  CamZoom = minZoom;
  rotation = Node().EulerAngles();
  // Squared once so the physics step can compare squared lengths without a root: a range of 60
  // becomes 3600. A value assigned after this hook must already be squared.
  maxDist = maxDist * maxDist;
}

void CameraController::OnPhysicsStep() {
  SceneNode* target = Target.Get();
  if (!AutoTakePosition || !target || target->IsDestroying()) return;
  SceneNode* c = center.Get();
  if (!c) return;  // nothing to measure the range from
  Vec3 d = Node().Position() - c->Position();
  if (glm::dot(d, d) < maxDist) {
    // Placement comes before turning, so it uses the direction left by the previous step.
    TakePosition(target->Position());
    Rotate(Vec3(0));
  }
}

void CameraController::OnValidate() {
  if (!validate) return;
  CamZoom = minZoom;
  if (SceneNode* t = Target.Get()) TakePosition(t->Position());
}

void CameraController::ControlWithMouse(float sensivity, float zoomSensivity) {
  const Input* in = &GetEngine().input;
  float my = in->GetAxis("Mouse Y");
  float mx = in->GetAxis("Mouse X");
  float s = in->GetAxis("Mouse ScrollWheel");
  CamZoom = ClampZoom(CamZoom + s * zoomSensivity, minZoom, maxZoom);
  Rotate(Vec3(-my * sensivity, mx * sensivity, 0));
}

void CameraController::ControlWithTouch(float sensivity, float zoomSensivity) {
  const Input* in = &GetEngine().input;
  // Copy: Rotate cannot change the touches, but the list is the input's.
  std::vector<Touch> touches = in->Touches();
  for (const Touch& t : touches) Rotate(Vec3(t.deltaPosition.x * sensivity, t.deltaPosition.y * sensivity, 0));
  if (touches.size() >= 2) {
    float frame = GetEngine().clock.frameDeltaTime;
    Zoom(frame * (touches[0].deltaPosition.x - touches[1].deltaPosition.x) * zoomSensivity);
  }
}

void CameraController::SetBaseRotation(const Vec3& r) { rotation = r; }

void CameraController::TakePosition(const Vec3& targetpos) {
  Vec3 goal = targetpos + offSet - Node().Forward() * CamZoom;
  if (!math::IsFinite(goal)) return;
  if (smoothPosition) {
    // With a fixed step of 0.02 and a factor of 3, each call covers 0.06 of the remaining gap; the
    // clamp at 1 prevents overshoot.
    Node().SetPosition(glm::mix(Node().Position(), goal, StepFraction(GetEngine().clock.fixedDeltaTime, desmoothFactor)));
  } else {
    Node().SetPosition(goal);
  }
}

void CameraController::Rotate(const Vec3& I) {
  rotation += I;
  Vec3 e = rotation;
  // The target's angles go into a copy; adding them to rotation itself would pile them up with
  // every call.
  if (turnWithTarget)
    if (SceneNode* t = Target.Get()) e += t->EulerAngles();
  Quat goal = math::FromEuler(e);
  if (!math::IsFinite(goal)) return;
  if (smoothRotation) {
    Node().SetRotation(math::Nlerp(Node().Rotation(), goal, StepFraction(GetEngine().clock.fixedDeltaTime, desmoothFactor)));
  } else {
    Node().SetRotation(goal);
  }
}

void CameraController::Zoom(float deltadistance) { CamZoom = ClampZoom(CamZoom + deltadistance, minZoom, maxZoom); }

void CameraController::SetZoom(float zoom) { CamZoom = zoom; }

void CameraController::ManualUpdate() {
  if (SceneNode* t = Target.Get()) TakePosition(t->Position());
  Rotate(Vec3(0));
}
