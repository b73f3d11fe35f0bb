#pragma once
// Bullet's collision dispatcher with one change: a pair of collision
// objects where a trigger takes part gets the box overlap test
// (TriggerOverlap) instead of Bullet's contact generation, unless full
// trigger contacts are switched on. The choice is made when Bullet first
// pairs two objects; switching it applies to pairs found afterwards.
//
// A pair that got the overlap test is skipped in a step where the two
// objects' bounding boxes, as the broadphase holds them for that step, are
// apart: every box of an object lies within its object's bounds (grown by
// the contact breaking threshold), so the test could find nothing. Bullet
// brings the bounds of every active object up to date before it walks the
// pairs; a pair with an object it left alone is tested as before.

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>

class ContactTracker;

class PhysicsDispatcher final : public btCollisionDispatcher {
 public:
  PhysicsDispatcher(btCollisionConfiguration* config, ContactTracker& tracker);

  void SetFullTriggerContacts(bool on) { fullTriggerContacts_ = on; }
  bool FullTriggerContacts() const { return fullTriggerContacts_; }

  btCollisionAlgorithm* findAlgorithm(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                      btPersistentManifold* sharedManifold, ebtDispatcherQueryType queryType) override;

 private:
  ContactTracker& tracker_;
  bool fullTriggerContacts_ = false;
};
