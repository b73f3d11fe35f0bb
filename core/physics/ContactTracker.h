#pragma once
// Finds the collider pairs that begin touching in a step. During the step
// the trigger overlap test (TriggerOverlap) hands over the trigger pairs it
// finds; after the step the tracker scans Bullet's contact manifolds, keys
// the touching pairs by the ids of their two colliders (and whether a
// trigger is involved), and compares with the pairs of the previous step.
// A pair begins touching when one of its points reaches zero distance (a
// trigger pair: when its boxes overlap or touch), and stays touching while
// Bullet keeps any point for it (a trigger pair: while its boxes stay
// within the contact breaking distance), so resting contacts that jitter
// around zero do not report again.
//
// The scan sorts small keys, one per run of a manifold's points on the same
// pair, and reads the points again only for the pairs that begin touching.
// A solid pair's contact points are gathered only when a collision hook
// listens on either side (a component overriding OnCollision on the
// collider's node or its body's node) as the step ends; without one its
// event carries no points.
//
// Buffers are kept between steps: a step without new contacts allocates
// nothing.

#include <cstdint>
#include <vector>

#include "core/physics/Collision.h"
#include "core/scene/Object.h"

class btDispatcher;
class btPersistentManifold;
class Collider;
class RigidBody;
struct ColliderSlot;

class ContactTracker {
 public:
  struct Event {
    // a has the lower collider id. Points and normals are for a's side:
    // normals point from b toward a.
    Ref<Collider> a;
    Ref<Collider> b;
    Ref<RigidBody> bodyA;
    Ref<RigidBody> bodyB;
    bool trigger = false;
    uint32_t firstPoint = 0;
    uint32_t pointCount = 0;
  };

  // Before the step: forgets the pairs handed over in the last one.
  void BeginStep();
  // During the step: two colliders of a trigger pair whose boxes lie
  // `separation` apart (zero or less: they overlap or touch).
  void AddOverlap(const ColliderSlot& c0, const ColliderSlot& c1, float separation);
  // Scans the manifolds after the step and replaces the events.
  void Collect(btDispatcher& dispatcher);
  const std::vector<Event>& Events() const { return events_; }
  // Hands this step's events and points over (the tracker is left with
  // none), keeping both buffers' capacity in circulation.
  void TakeEvents(std::vector<Event>& events, std::vector<ContactPoint>& points) {
    events.swap(events_);
    points.swap(points_);
    events_.clear();
    points_.clear();
  }
  // Forgets every touching pair (the world was emptied).
  void Reset();
  size_t TouchingPairs() const { return touching_.size(); }

  // A pair's key (the two collider ids, the lower first, and whether a
  // trigger takes part) and the run it was made for.
  struct SortKey {
    uint64_t pair;
    uint32_t run;  // index in runs_: the order of the scan within a pair
  };
  // Sorts by pair, keeping the order of keys of one pair.
  static void SortByPair(std::vector<SortKey>& keys, std::vector<SortKey>& scratch);

 private:
  // Consecutive points of one manifold on the same collider pair, or one
  // overlap handed over (no manifold, no points).
  struct Run {
    const btPersistentManifold* manifold;
    const ColliderSlot* a;  // the lower collider id
    const ColliderSlot* b;
    float closest;
    uint16_t first;
    uint16_t count;
    bool swap;  // the manifold's body 0 holds the higher collider id
  };
  // The event of the pair whose sorted keys are [firstKey, endKey).
  void AddEvent(size_t firstKey, size_t endKey);

  std::vector<Run> runs_;
  std::vector<SortKey> keys_;
  std::vector<SortKey> scratch_;  // SortByPair's
  std::vector<uint64_t> touching_;  // sorted keys of the pairs touching after the last step
  std::vector<uint64_t> next_;
  std::vector<Event> events_;
  std::vector<ContactPoint> points_;
};
