#pragma once
// The narrow phase of a pair of collision objects where a trigger takes
// part. Triggers push nothing and their events carry no contact points, so
// instead of Bullet's contact manifolds the pair gets an exact overlap test
// of its boxes, child against child, and hands each pair of colliders that
// counts as touching to the contact tracker during the step.
//
// A pair of boxes counts as touching, as Bullet's own box contacts would
// see it:
// - their bounding boxes (margin included) overlap, in the world and in
//   the frame of the object with more boxes (the one box bounded in the
//   other's frame against the other's own bounds: the test a compound's
//   bounding tree makes), as the compound algorithms require to keep a
//   child pair at all, and
// - their separation (BoxSeparation) is at most the pair's contact breaking
//   distance. The tracker starts the pair only at a separation of zero or
//   less, and keeps it while it stays within that distance: the same
//   hysteresis Bullet's persistent manifold gives resting contacts.
// Boxes of one object never meet; children are filtered by their layers.

#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>

class ContactTracker;

class TriggerOverlap final : public btCollisionAlgorithm {
 public:
  TriggerOverlap(const btCollisionAlgorithmConstructionInfo& ci, ContactTracker& tracker)
      : btCollisionAlgorithm(ci), tracker_(&tracker) {}

  void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                        const btDispatcherInfo& info, btManifoldResult* result) override;
  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;  // no continuous detection for triggers
  }
  void getAllContactManifolds(btManifoldArray&) override {}  // none: overlaps go to the tracker

 private:
  ContactTracker* tracker_;
};
