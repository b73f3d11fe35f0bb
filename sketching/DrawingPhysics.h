#pragma once
// Draws lines straight into the 3D world with one finger. While the first
// touch moves, a polyline grows under it on the plane through this node,
// facing the camera, with a chain of box colliders along it. When the
// touch ends the line ("newline") becomes one rigid body that falls while
// moving only in the screen's plane (or, with drawStable, stays put as a
// kinematic body), and it is destroyed destroyTime seconds later.
//
// Every line lives under the container node "PhysicLines", made when
// missing. The camera tagged "MainCamera" must look along the z axis.
// Only touches start lines (the mouse only when it emulates a touch).

#include "core/math/Math.h"
#include "core/render/Material.h"
#include "core/scene/Component.h"

class Camera;
class LineRenderer;

class DrawingPhysics final : public Component {
  INKFIST_COMPONENT(DrawingPhysics)
 public:
  // A node with a LineRenderer whose polyline starts with one point at its
  // own origin.
  Ref<SceneNode> linePrefab;
  MaterialPtr lineMaterial;
  // A node with one BoxCollider.
  Ref<SceneNode> colliderPrefab;
  float width = 1;
  float destroyTime = 10;
  bool drawStable = false;
  // Set by the component only.
  bool isDrawing = false;

  static constexpr const char* kContainerName = "PhysicLines";
  static constexpr const char* kLineName = "newline";

  // Toggles drawStable (for a button).
  void SetStable();
  // Destroys "PhysicLines" with every line in it (for a button); the next
  // line makes a new container.
  void ClearLines();

  void OnStart() override;
  void OnFrame() override;

 private:
  friend class DrawingPhysicsProbe;

  // The point cameraFar in front of the camera under the pointer.
  Vec3 WorldUnderPointer() const;
  // "PhysicLines", or none; one being destroyed does not count.
  SceneNode* FindContainer() const;
  // "PhysicLines", made when missing.
  SceneNode& Container();
  void BeginLine();
  void EndLine();
  void GrowLine();

  Ref<SceneNode> colliderClone;
  Ref<Camera> cameras;
  Ref<SceneNode> brushDrawingClone;
  Ref<LineRenderer> lineRenderer;
  Vec3 initdrawPos{0};
  Vec3 lastdrawPos{0};
  Vec3 drawPos{0};
  int vertexCount = 0;
  Ref<SceneNode> newLineMesh;
  float cameraFar = 20;
  bool startDraw = false;
  bool endDraw = false;
  Ref<SceneNode> lineCollection;
};
