/*
 * Each frame OnFrame turns the phase of touch 0 into one step: begin, grow or end a line, with
 * isDrawing holding the state between frames. An open line is two separate nodes, the visible
 * strip (brushDrawingClone) and the parent of the colliders (newLineMesh), which EndLine joins
 * before adding the rigid body. OnStart has to find the camera first, since pointer positions,
 * point spacing and thickness all depend on cameraFar.
 */
#include "sketching/DrawingPhysics.h"

#include <cmath>

#include "core/engine/Engine.h"
#include "core/physics/BoxCollider.h"
#include "core/physics/RigidBody.h"
#include "core/platform/Log.h"
#include "core/render/Camera.h"
#include "core/render/LineRenderer.h"
#include "core/scene/Scene.h"

void DrawingPhysics::SetStable() { drawStable = !drawStable; }

// A line in progress keeps isDrawing set: its strip is not yet under the container, so it goes on
// growing without new boxes until EndLine destroys it.
void DrawingPhysics::ClearLines() {
  if (SceneNode* c = FindContainer()) GetScene().Destroy(c);
  lineCollection = nullptr;
}

void DrawingPhysics::OnStart() {
  SceneNode* camNode = GetScene().FindWithTag("MainCamera");
  cameras = camNode ? camNode->GetComponent<Camera>() : nullptr;
  if (!cameras) {
    Log::Warning("DrawingPhysics found no camera tagged MainCamera; no lines can be drawn");
  } else {
    // Only the z distance counts: a camera at z = -10 and this node at z = 10 give 20.
    cameraFar = std::fabs(camNode->Position().z - Node().Position().z);
  }
  lineCollection = &Container();
}

SceneNode* DrawingPhysics::FindContainer() const {
  if (SceneNode* c = lineCollection.Get(); c && !c->IsDestroying()) return c;
  // A container cleared earlier in this frame is still in the graph until
  // the frame ends: it does not count.
  SceneNode* found = nullptr;
  for (const auto& root : GetScene().Roots()) {
    root->VisitSubtree([&](SceneNode& n) {
      if (found || n.IsDestroying()) return false;
      if (n.Name() == kContainerName) found = &n;
      return found == nullptr;
    });
    if (found) break;
  }
  return found;
}

SceneNode& DrawingPhysics::Container() {
  SceneNode* found = FindContainer();
  if (!found) found = &GetScene().CreateNode(kContainerName);
  lineCollection = found;
  return *found;
}

Vec3 DrawingPhysics::WorldUnderPointer() const {
  Vec2 p = GetEngine().input.PointerPosition();
  return cameras->ScreenToWorldPoint(Vec3(p.x, p.y, cameraFar));
}

void DrawingPhysics::OnFrame() {
  const Input& in = GetEngine().input;
  startDraw = endDraw = false;
  if (in.TouchCount() > 0) {
    const Touch& t = in.GetTouch(0);
    startDraw = t.phase == TouchPhase::Began;
    endDraw = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  }
  if (!cameras) return;

  if (startDraw && !isDrawing) BeginLine();
  // Only a line in progress can end: a touch that began before this
  // component watched has no line to finish.
  if (endDraw && isDrawing) {
    EndLine();
    return;
  }
  if (isDrawing && brushDrawingClone) GrowLine();
}

void DrawingPhysics::BeginLine() {
  initdrawPos = WorldUnderPointer();
  // isDrawing is still false here, so a touch with an unusable start point draws nothing until
  // another one begins.
  if (!math::IsFinite(initdrawPos)) return;
  const SceneNode* prefab = linePrefab.Get();
  if (!prefab) {
    Log::Warning("DrawingPhysics has no line template");
    return;
  }
  SceneNode& brush = GetScene().Instantiate(*prefab, initdrawPos, cameras->Node().Rotation());
  brushDrawingClone = &brush;
  lineRenderer = brush.GetComponentInChildren<LineRenderer>(true);
  // The strip must hold one point to match vertexCount = 1, because GrowLine writes the next point
  // at index 1.
  if (LineRenderer* lr = lineRenderer.Get(); lr && lr->PositionCount() == 0) {
    lr->SetPositionCount(1);
    lr->SetPosition(0, Vec3(0));
  }
  isDrawing = true;
  vertexCount = 1;
  lastdrawPos = initdrawPos;

  SceneNode& line = GetScene().CreateNode(kLineName);
  newLineMesh = &line;
  SceneNode& container = Container();
  line.SetPosition(Node().Position());
  line.SetParent(&container, true);
}

void DrawingPhysics::EndLine() {
  // Cleared before the early return, so that the next touch can begin a line even when this one
  // was cleared away.
  isDrawing = false;
  SceneNode* line = newLineMesh.Get();
  SceneNode* brush = brushDrawingClone.Get();
  if (!line || line->IsDestroying()) {
    // The line was cleared away while it was drawn: nothing is left to
    // carry the drawn strip, so it goes too.
    if (brush) GetScene().Destroy(brush);
    return;
  }
  if (brush) brush->SetParent(line, true);
  RigidBody& body = line->AddComponent<RigidBody>();
  // This leaves movement in x and y and rotation about z free.
  body.SetConstraints(FreezePositionZ | FreezeRotationX | FreezeRotationY);
  if (drawStable) body.SetKinematic(true);
  GetScene().Destroy(line, destroyTime);
}

void DrawingPhysics::GrowLine() {
  drawPos = WorldUnderPointer();
  if (!math::IsFinite(drawPos)) return;
  const float d = glm::distance(lastdrawPos, drawPos);
  // With cameraFar 20 and width 1 a step must reach 0.25 units. Shorter moves leave lastdrawPos
  // alone, so slow motion adds up until it counts. The negated test also rejects a NaN distance.
  if (!(d >= cameraFar * width / 80)) return;

  ++vertexCount;
  if (LineRenderer* lr = lineRenderer.Get()) {
    lr->SetPositionCount(size_t(vertexCount));
    lr->SetPosition(size_t(vertexCount - 1), lr->Node().InverseTransformPoint(drawPos));
    lr->startWidth = lr->endWidth = width * cameraFar / 60;
    if (lineMaterial) lr->material = lineMaterial;
  }

  SceneNode* line = newLineMesh.Get();
  const SceneNode* prefab = colliderPrefab.Get();
  if (prefab && line && !line->IsDestroying()) {
    const Vec3 mid = (drawPos + lastdrawPos) * 0.5f;
    SceneNode& box = GetScene().Instantiate(*prefab, mid, math::LookRotation(drawPos - lastdrawPos, math::kUp));
    colliderClone = &box;
    // The box is centred on the step with its z side, d long, along it. For cameraFar 20 and width
    // 1 its side is about 0.167, half the strip's width of 0.333.
    const float side = cameraFar * width / 120;
    if (auto* collider = box.GetComponent<BoxCollider>()) collider->SetSize(Vec3(side, side, d));
    box.SetParent(line, true);
  }
  lastdrawPos = drawPos;
}
