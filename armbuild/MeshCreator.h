#pragma once
// The arm builder: turns sketches into arms, one build per frame.
//
// Every request is a Job in the first-in first-out queue `jobs`. The
// routine WorkProcess takes one job per end of frame, lays its curve and
// collider boxes on the builder node (the node of `splineMesh`), rebuilds
// the extruded mesh, and one end of frame later, once the surplus boxes
// of an earlier build are gone, places a copy of the builder node under
// each parent of the job: the arm mesh node. That copy takes the place of
// the parent's first child, owns its mesh (later builds never change it),
// is coloured, sits on layer 10, carries a rigid body (frozen when the job
// is a trigger job) and, when asked, SplineBrick; it has no extruder or
// curve, so it never regenerates.
//
// The arm lies in the builder node's x-y plane, in sketch units, with the
// leftmost sketch point at the origin. The builder node's own boxes are
// live colliders: the scene keeps the builder out of play.

#include <deque>
#include <memory>
#include <vector>

#include "core/math/Math.h"
#include "core/scene/Component.h"
#include "core/spline/Spline.h"
#include "core/spline/SplineExtruder.h"

// A sketch shared between its owner and the build queue: the build shifts
// it in place, and the owner sees the shift.
using SketchPoints = std::shared_ptr<std::vector<Vec2>>;

class MeshCreator final : public Component {
  INKFIST_COMPONENT(MeshCreator)
 public:
  struct Job {
    // Each receives one copy of the built arm, in order.
    std::vector<Ref<SceneNode>> parents;
    // The sketch, shared with the caller (not copied).
    SketchPoints points;
    Rgba color{1, 1, 1, 1};
    bool addscript = false;
    bool trigger = true;
  };

  // The instance; set in the start hook, cleared when it is destroyed.
  static MeshCreator* meshCreator;

  float Xscale = 1;
  float Yscale = 1;
  Ref<Spline> spline;
  Ref<SplineExtruder> splineMesh;
  float brickFactor = 1;
  float size = 3;
  bool triggerColliders = true;
  std::vector<Ref<SceneNode>> preMadeArms;
  std::deque<Job> jobs;

  // A sketch longer than this is cut to its first kMaxPoints points (with
  // a warning), so one frame's build stays bounded.
  static constexpr size_t kMaxPoints = 1000;
  // The layer of arm mesh nodes and their collider boxes.
  static constexpr int kArmLayer = 10;

  // Queues a job of `positions` for every node of `targetObjs` (none or
  // empty: nothing), trigger true. Returns at once; with an empty queue
  // the arm is built at the end of this frame and placed under its parent
  // at the end of the next one.
  void GetSplineArm(const SketchPoints& positions, const std::vector<Ref<SceneNode>>& targetObjs, Rgba color,
                    bool addscript);

  // Brick-built arms, at once: shifts the sketch so its leftmost point is
  // the origin and scales it ((x * Xscale, y * Yscale) * size), in place,
  // then lays one brick per segment under each target, reusing the
  // target's children in order, copying `brick` for the missing ones and
  // destroying the surplus. Stops at the first target that is none or
  // destroyed. Non-finite points are dropped first (with a warning).
  void MakeArms(std::vector<Vec2>* positions, const std::vector<Ref<SceneNode>>& targetObjs, Rgba color,
                const SceneNode* brick);
  // Replaces the first child of both arm nodes (elements 0 and 1) with a
  // copy of one of preMadeArms, drawn at random, coloured `color`.
  void GiveRandomPreMAdeArm(const std::vector<Ref<SceneNode>>& targetObjs, Rgba color);

  // The routine running the queue; none before the start hook.
  const RoutineHandle& WorkRoutine() const { return work_; }

  void OnStart() override;
  void OnDestroy() override;

 private:
  friend class MeshCreatorProbe;
  friend class BrickArmsProbe;

  // Lays the curve and boxes of `positions` (at least 2 points) on the
  // builder node and rebuilds the mesh at once.
  void MakeSplineArm(std::vector<Vec2>& positions);
  void AddBoxColliders(const std::vector<Vec2>& positions, float width);
  Vec2 FindLeft(const std::vector<Vec2>& positions) const;
  Routine WorkProcess();

  // Drops points that are not finite (or lie beyond any panel, where their
  // lengths would overflow) and trims past kMaxPoints, each with a warning.
  static void Sanitize(std::vector<Vec2>& positions);
  // Places the copies of the finished build of `job`.
  void CopyStep(const Job& job);

  SceneNode* Builder() const;

  // Subtracts the mean point from every point and returns it; an empty
  // array gives a mean that is not a number and is left as it is.
  Vec2 CalculateCenter(std::vector<Vec2>& positions) const;

  RoutineHandle work_;
};
