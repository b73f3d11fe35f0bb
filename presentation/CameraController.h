#pragma once
// The camera rig: every physics step it keeps the camera at the zoom
// distance behind the point it frames (the target plus an offset), looking
// along its own current direction, and turns it toward a base orientation,
// at once or smoothed. It also offers mouse and touch control, setters for
// zoom and base orientation, and Transition records that retarget it in
// one call. The node also carries the scene's Camera.

#include "core/math/Math.h"
#include "core/scene/Component.h"
#include "core/scene/SceneInstance.h"

class CameraController final : public Component {
  INKFIST_COMPONENT(CameraController)
 public:
  // A set of camera settings applied in one call; the following physics
  // steps glide the camera to the new framing.
  struct Transition {
    Vec3 offset{0};
    Vec3 BaseRotation{0};
    float deSmoothFactor = 0;
    Ref<SceneNode> carrier;
    float zoom = 0;
    // Applies the record to the rig in `camera` of `scene`; does nothing
    // when there is no rig.
    void MakeTransition(const Scene& scene) const;
    // The same in the carrier's scene; nothing without a carrier.
    void MakeTransition() const;
  };

  // The rig of a scene (`camera.In(scene)`), published by its creation
  // hook. Reads as none once that rig is destroyed.
  static const SceneInstance<CameraController> camera;

  Ref<SceneNode> center;
  // Follow range as the scene sets it; the creation hook squares it once,
  // and from then on it holds the squared range.
  float maxDist = 0;
  Vec3 offSet{0};
  Ref<SceneNode> Target;
  float minZoom = 0;
  float maxZoom = 0;
  float desmoothFactor = 0;
  bool turnWithTarget = false;
  bool smoothRotation = false;
  bool smoothPosition = false;
  bool AutoTakePosition = true;
  bool validate = false;

  void OnCreate() override;
  void OnPhysicsStep() override;
  // The authoring editor's validation hook: places the camera for the
  // designer. Nothing in the game calls it.
  void OnValidate();

  // One frame of manual control, from the named mouse axes or the touches.
  void ControlWithMouse(float sensivity, float zoomSensivity);
  void ControlWithTouch(float sensivity, float zoomSensivity);

  void SetBaseRotation(const Vec3& rotation);
  // One placement step toward `targetpos` (smoothed or at once).
  void TakePosition(const Vec3& targetpos);
  // Adds `I` (Euler degrees) to the base orientation and takes one turning
  // step.
  void Rotate(const Vec3& I);
  // Changes the zoom, kept within [minZoom, maxZoom].
  void Zoom(float deltadistance);
  // Sets the zoom without clamping; the next Zoom or wheel step clamps.
  void SetZoom(float zoom);
  // One follow step, whatever AutoTakePosition and the follow range say.
  void ManualUpdate();

  // Read-only views of the rig's state.
  float CurrentZoom() const { return CamZoom; }
  const Vec3& CurrentBaseRotation() const { return rotation; }

 private:
  float CamZoom = 0;
  Vec3 rotation{0};
};
