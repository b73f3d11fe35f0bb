#pragma once
// The arm builder: turns sketches into arms, one build per frame.
//
// Every request is a Job, and Queue is the only way into the first-in
// first-out queue `jobs` (GetSplineArm makes a fighter's arm job and
// queues it). A job carries everything its build needs: its parents, its
// sketch, its colour, its collider mode (`trigger`) and whether its copies
// get the arm behaviour. Nothing a build reads is left on the builder
// between jobs, so a job is built the same whatever ran before it.
//
// The routine WorkProcess takes one job per end of frame, lays its curve
// and collider boxes on the builder node (the node of `splineMesh`),
// rebuilds the extruded mesh, and one end of frame later, once the surplus
// boxes of an earlier build are gone, places a copy of the builder node
// under each parent of the job: the arm mesh node. That copy takes the
// place of the parent's first child, owns its mesh (later builds never
// change it), is coloured, sits on the arm layer (armbuild/Layers.h),
// carries a rigid body (frozen when the job is a trigger job) and, when
// the job asks for it, whatever `armBehaviour` adds; it has no extruder or
// curve, so it never regenerates.
//
// The arm lies in the builder node's x-y plane, in sketch units, with the
// leftmost sketch point at the origin. The builder node's own boxes are
// live colliders: the scene keeps the builder out of play.

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "core/math/Math.h"
#include "core/scene/Component.h"
#include "core/scene/SceneInstance.h"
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
    // Each copy gets `armBehaviour`.
    bool addscript = false;
    // true: trigger boxes and a rigid body frozen on all axes (a fighter's
    // arm); false: solid boxes and a free rigid body (a loose piece falls).
    bool trigger = true;
  };

  // The pending jobs, oldest first. Read-only outside the builder: jobs go
  // in through Queue only.
  class JobQueue {
   public:
    bool empty() const { return jobs_.empty(); }
    size_t size() const { return jobs_.size(); }
    const Job& front() const { return jobs_.front(); }
    const Job& operator[](size_t i) const { return jobs_[i]; }

   private:
    friend class MeshCreator;
    std::deque<Job> jobs_;
  };

  // Runs once on each arm copy of a job with `addscript`, in the copy step,
  // after the copy's rigid body is added: the scene's arm behaviour (for
  // fighters, the arm's hit handling). None: such copies get nothing more.
  using ArmBehaviour = std::function<void(SceneNode& arm)>;

  // The instance of a scene (`meshCreator.In(scene)`); set in the start
  // hook, cleared when it is destroyed.
  static const SceneInstance<MeshCreator> meshCreator;

  float Xscale = 1;
  float Yscale = 1;
  Ref<Spline> spline;
  Ref<SplineExtruder> splineMesh;
  float brickFactor = 1;
  float size = 3;
  // The collider mode of brick-built arms (MakeArms): trigger bricks when
  // true, solid ones otherwise. Scene-set; spline builds take theirs from
  // their job and never change this.
  bool triggerColliders = true;
  std::vector<Ref<SceneNode>> preMadeArms;
  // Scene-set; the builder itself knows no arm behaviour.
  ArmBehaviour armBehaviour;
  JobQueue jobs;

  // A sketch longer than this is cut to its first kMaxPoints points (with
  // a warning), so one frame's build stays bounded.
  static constexpr size_t kMaxPoints = 1000;

  // Puts `job` at the back of the queue and returns at once; a job without
  // parents is ignored. With an empty queue the arm is built at the end of
  // this frame and placed under its parents at the end of the next one;
  // each job of 2 or more points ahead of it adds one frame.
  void Queue(Job job);
  // Queues a fighter's arm: one job of `positions` with `targetObjs` as
  // its parents (none or empty: nothing), trigger true.
  void GetSplineArm(const SketchPoints& positions, const std::vector<Ref<SceneNode>>& targetObjs, Rgba color,
                    bool addscript);

  // Brick-built arms, at once: shifts the sketch so its leftmost point is
  // the origin and scales it ((x * Xscale, y * Yscale) * size), in place,
  // then lays one brick per segment under each target, reusing the
  // target's children in order, copying `brick` for the missing ones and
  // destroying the surplus; the bricks' colliders follow
  // `triggerColliders`. Stops at the first target that is none or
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
  // builder node, trigger boxes when `trigger`, and rebuilds the mesh at
  // once.
  void MakeSplineArm(std::vector<Vec2>& positions, bool trigger);
  void AddBoxColliders(const std::vector<Vec2>& positions, float width, bool trigger);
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
