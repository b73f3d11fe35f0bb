#pragma once
// Finds the collider pairs that begin touching in a step. After each step
// it scans Bullet's contact manifolds, keys the touching pairs by the ids
// of their two colliders (and whether a trigger is involved), and compares
// with the pairs of the previous step. A pair begins touching when one of
// its points reaches zero distance, and stays touching while Bullet keeps
// any point for it (within the contact breaking distance), so resting
// contacts that jitter around zero do not report again.
//
// Buffers are kept between steps: a step without new contacts allocates
// nothing.

#include <cstdint>
#include <vector>

#include "core/physics/Collision.h"
#include "core/scene/Object.h"

class btDispatcher;
class Collider;
class RigidBody;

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

  // Scans the manifolds after a step and replaces the events.
  void Collect(btDispatcher& dispatcher);
  const std::vector<Event>& Events() const { return events_; }
  const std::vector<ContactPoint>& Points() const { return points_; }
  void ClearEvents() { events_.clear(); }
  // Forgets every touching pair (the world was emptied).
  void Reset();
  size_t TouchingPairs() const { return touching_.size(); }

 private:
  struct Hit {
    uint64_t key;
    uint32_t seq;
    float distance;
    const void* a;  // ColliderSlot of the lower id
    const void* b;
    ContactPoint point;  // for a's side
  };
  std::vector<Hit> hits_;
  std::vector<uint64_t> touching_;  // sorted keys of the pairs touching after the last step
  std::vector<uint64_t> next_;
  std::vector<Event> events_;
  std::vector<ContactPoint> points_;
};
