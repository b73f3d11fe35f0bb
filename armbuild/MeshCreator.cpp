/*
 * Builds queued arms on one reusable builder node and hands out copies of it. `WorkProcess` pops a
 * job and cleans its sketch, `MakeSplineArm` lays boxes and curve and extrudes the mesh, and
 * `CopyStep` places the result. The builder node and its box children are shared by successive
 * builds, so a job must be copied before the next one is built; running both steps in a single
 * routine keeps that order.
 */
#include "armbuild/MeshCreator.h"

#include <cmath>
#include <string>

#include "armbuild/Layers.h"
#include "core/physics/BoxCollider.h"
#include "core/physics/RigidBody.h"
#include "core/platform/Log.h"
#include "core/render/MeshFilter.h"
#include "core/render/MeshRenderer.h"
#include "core/scene/Scene.h"

const SceneInstance<MeshCreator> MeshCreator::meshCreator;

namespace {
// Sketch coordinates are panel pixels; anything this far out is garbage
// whose lengths would overflow.
constexpr float kMaxCoordinate = 1e6f;

// Squared lengths stay well inside float range under this limit: 1e6 squared is 1e12, while a
// float reaches about 3.4e38.
bool Usable(const Vec2& p) {
  return math::IsFinite(p) && std::fabs(p.x) <= kMaxCoordinate && std::fabs(p.y) <= kMaxCoordinate;
}
}  // namespace

void MeshCreator::OnStart() {
  meshCreator.Publish(*this);
  work_ = StartRoutine(WorkProcess());
}

void MeshCreator::OnDestroy() {
  meshCreator.Withdraw(*this);
}

void MeshCreator::Queue(Job job) {
  if (job.parents.empty()) return;
  jobs.jobs_.push_back(std::move(job));
}

void MeshCreator::GetSplineArm(const SketchPoints& positions, const std::vector<Ref<SceneNode>>& targetObjs,
                               Rgba color, bool addscript) {
  Job job;
  job.parents = targetObjs;
  // Only the pointer is copied: a change the caller makes before the build still reaches it, and
  // the points dropped by `Sanitize` vanish from the caller's sketch too.
  job.points = positions;
  job.color = color;
  job.addscript = addscript;
  job.trigger = true;
  Queue(std::move(job));
}

SceneNode* MeshCreator::Builder() const {
  if (SplineExtruder* e = splineMesh.Get()) return &e->Node();
  return nullptr;
}

void MeshCreator::Sanitize(std::vector<Vec2>& positions) {
  // Compacts in place: `kept` never passes the read position, so usable points keep their order.
  // For A, bad, B it ends at 2 with A, B in front.
  size_t kept = 0;
  for (const Vec2& p : positions)
    if (Usable(p)) positions[kept++] = p;
  if (kept != positions.size()) {
    Log::Warning("MeshCreator dropped " + std::to_string(positions.size() - kept) +
                 " sketch points that were not finite or lay far out of range");
    positions.resize(kept);
  }
  // The limit counts usable points, since the bad ones are already gone: 1005 points with 10 bad
  // leave 995 and no cut.
  if (positions.size() > kMaxPoints) {
    Log::Warning("MeshCreator cut a sketch of " + std::to_string(positions.size()) + " points to " +
                 std::to_string(kMaxPoints));
    positions.resize(kMaxPoints);
  }
}

Routine MeshCreator::WorkProcess() {
  co_await Wait::EndOfFrame();
  for (;;) {
    while (!jobs.empty()) {
      // The job is moved out and popped before the routine suspends, so requests queued meanwhile
      // cannot disturb it.
      Job job = std::move(jobs.jobs_.front());
      jobs.jobs_.pop_front();
      // A job skipped here or below costs no frame, because `continue` goes to the next one
      // without waiting. Fewer than two points make no segment to build.
      if (!job.points) continue;
      Sanitize(*job.points);
      if (job.points->size() < 2) continue;
      if (!Builder()) {
        Log::Warning("MeshCreator has no builder node: an arm was not built");
        continue;
      }
      MakeSplineArm(*job.points, job.trigger);
      // The surplus boxes of an earlier build go at the end of this frame;
      // the copy waits for that.
      co_await Wait::EndOfFrame();
      // The loop then goes straight on, so the same end of frame that places this arm also builds
      // the next one.
      CopyStep(job);
    }
    co_await Wait::EndOfFrame();
  }
}

Vec2 MeshCreator::FindLeft(const std::vector<Vec2>& positions) const {
  Vec2 left = positions.empty() ? Vec2(0) : positions[0];
  // The strict comparison keeps the earliest of equally left points: (2, 5) followed by (2, 1)
  // gives (2, 5).
  for (const Vec2& p : positions)
    if (p.x < left.x) left = p;
  return left;
}

void MeshCreator::MakeSplineArm(std::vector<Vec2>& positions, bool trigger) {
  const size_t n = positions.size();
  const Vec2 left = FindLeft(positions);
  // For (4, 2), (1, 3), (6, 3) the leftmost point is (1, 3), and the sketch becomes (3, -1), (0,
  // 0), (5, 0).
  for (Vec2& p : positions) p -= left;

  AddBoxColliders(positions, size, trigger);

  std::vector<SplinePoint> points(n);
  for (size_t i = 0; i < n; ++i) {
    SplinePoint& sp = points[i];
    sp.position = Vec3(positions[i], 0);
    sp.tangent = sp.position;
    sp.tangent2 = sp.position;
    sp.normal = Vec3(0, 0, 1);
    sp.size = size;
  }
  SplineExtruder* extruder = splineMesh.Get();
  Spline* curve = spline.Get();
  // A curve added on the next line is found here by later builds, so the builder gets only one.
  if (!curve) curve = extruder->Node().GetComponent<Spline>();
  if (!curve) curve = &extruder->Node().AddComponent<Spline>();
  if (!extruder->spline) extruder->spline = curve;
  curve->SetPoints(points, Spline::Space::Local);
  extruder->SetCount(0, int(2 * n));
  extruder->RebuildImmediate();
}

void MeshCreator::AddBoxColliders(const std::vector<Vec2>& positions, float width, bool trigger) {
  SceneNode* builder = Builder();
  Scene& scene = builder->GetScene();
  const size_t n = positions.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    const Vec2 a = positions[i], b = positions[i + 1];
    // Children are matched to segments by index and treated as boxes, so nothing else should be
    // parented to the builder node.
    SceneNode* box = builder->Child(i);
    BoxCollider* collider = nullptr;
    if (!box) {
      box = &scene.CreateNode("Box", builder);
      box->SetLayer(Layers::kArm);
      collider = &box->AddComponent<BoxCollider>();
    } else {
      collider = box->GetComponent<BoxCollider>();
      if (!collider) collider = &box->AddComponent<BoxCollider>();
    }
    const Vec2 mid = (a + b) * 0.5f;
    box->SetLocalPosition(Vec3(mid, 0));
    // Turns the box's z axis along the segment, which is why the length goes into z below. From
    // (0, 0) to (5, 0) with width 3, the centre is (2.5, 0) and the size (3, 3, 5).
    box->SetLocalRotation(math::LookRotation(Vec3(b - mid, 0), math::kUp));
    const Vec3 boxSize(width, width, glm::length(b - a));
    if (collider->Size() != boxSize) collider->SetSize(boxSize);
    if (collider->IsTrigger() != trigger) collider->SetTrigger(trigger);
  }
  const size_t keep = n > 0 ? n - 1 : 0;
  // Walks down from the last child to `keep`: with 6 children and 4 points, boxes 5, 4 and 3 go
  // while 0 to 2 stay.
  for (size_t i = builder->ChildCount(); i-- > keep;) scene.Destroy(builder->Child(i));
}

void MeshCreator::CopyStep(const Job& job) {
  auto gone = [](const Ref<SceneNode>& r) { return !r || r->IsDestroying(); };
  // The first parent decides for the whole job: if it is gone, no copy is placed. A later parent
  // that is gone is skipped on its own.
  if (job.parents.empty() || gone(job.parents[0])) return;
  SceneNode* builder = Builder();
  if (!builder) return;
  Scene& scene = builder->GetScene();
  const MeshFilter* built = builder->GetComponent<MeshFilter>();

  for (const Ref<SceneNode>& ref : job.parents) {
    if (gone(ref)) continue;
    SceneNode& parent = *ref;
    // A copy placed directly under the builder would be taken for a box by the next build.
    if (&parent == builder || parent.IsDescendantOf(*builder)) {
      Log::Warning("MeshCreator cannot place an arm inside its own builder node " + builder->Name());
      continue;
    }
    // The arm built here before: the first child still standing.
    if (std::vector<SceneNode*> kids = parent.LiveChildren(); !kids.empty()) scene.Destroy(kids.front());
    SceneNode& copy = scene.Instantiate(*builder, &parent);
    // Being first is what lets the next build for this parent find and replace this arm.
    copy.SetSiblingIndex(0);
    // The copy holds the mesh just built; the builder makes itself a new
    // one at its next build, so this one never changes again.
    if (auto* filter = copy.GetComponent<MeshFilter>(); filter && built) filter->mesh = built->mesh;
    if (auto* renderer = copy.GetComponent<MeshRenderer>()) renderer->MaterialInstance().color = job.color;
    copy.SetLayer(Layers::kArm);
    RigidBody& body = copy.AddComponent<RigidBody>();
    if (job.trigger) body.SetConstraints(FreezeAll);
    if (job.addscript && armBehaviour) armBehaviour(copy);
    // A plain mesh from now on: nothing on the copy regenerates it or
    // runs the queue again.
    for (auto* c : copy.GetComponents<SplineExtruder>()) scene.Destroy(c);
    for (auto* c : copy.GetComponents<Spline>()) scene.Destroy(c);
    for (auto* c : copy.GetComponents<MeshCreator>()) scene.Destroy(c);
  }
}
