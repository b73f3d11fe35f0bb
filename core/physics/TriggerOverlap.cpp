#include "core/physics/TriggerOverlap.h"

#include <algorithm>

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <btBulletCollisionCommon.h>

#include "core/physics/BoxSeparation.h"
#include "core/physics/ColliderSlot.h"
#include "core/physics/ContactTracker.h"
#include "core/physics/ProxyInfo.h"

namespace {

// One side of the pair: a compound of boxes or a single box.
struct Side {
  const btTransform* world = nullptr;
  const btCompoundShape* compound = nullptr;
  const btBoxShape* single = nullptr;
  const ProxyInfo* info = nullptr;

  int Count() const { return compound ? compound->getNumChildShapes() : (single ? 1 : 0); }
  const btDbvt* Tree() const { return compound ? compound->getDynamicAabbTree() : nullptr; }

  // The box of child i, its collider and its pose in the world; false when
  // the child is not a box of a collider.
  bool Child(int i, const btBoxShape*& box, const ColliderSlot*& slot, btTransform& pose) const {
    const btCollisionShape* shape = compound ? compound->getChildShape(i) : single;
    if (!shape || shape->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
    box = static_cast<const btBoxShape*>(shape);
    slot = info->ColliderAt(i);
    if (!slot) return false;
    pose = compound ? *world * compound->getChildTransform(i) : *world;
    return true;
  }
};

bool MakeSide(const btCollisionObjectWrapper* w, Side& s) {
  s.world = &w->getWorldTransform();
  s.info = static_cast<const ProxyInfo*>(w->getCollisionObject()->getUserPointer());
  if (!s.info) return false;
  const btCollisionShape* shape = w->getCollisionShape();
  if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
    s.compound = static_cast<const btCompoundShape*>(shape);
  } else if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
    s.single = static_cast<const btBoxShape*>(shape);
  } else {
    return false;
  }
  return true;
}

struct PairTest {
  ContactTracker* tracker;
  btScalar breaking;

  void Test(const btBoxShape* boxA, const ColliderSlot* a, const btTransform& poseA, const btVector3& minA,
            const btVector3& maxA, const btBoxShape* boxB, const ColliderSlot* b, const btTransform& poseB) const {
    if (a == b || !a->Meets(*b)) return;
    btVector3 minB, maxB;
    boxB->getAabb(poseB, minB, maxB);
    if (!TestAabbAgainstAabb2(minA, maxA, minB, maxB)) return;
    const float gap =
        BoxSeparation(poseA, boxA->getHalfExtentsWithMargin(), poseB, boxB->getHalfExtentsWithMargin());
    if (gap <= breaking) tracker->AddOverlap(*a, *b, gap);
  }
};

}  // namespace

void TriggerOverlap::processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                      const btDispatcherInfo&, btManifoldResult*) {
  Side big, small;
  if (!MakeSide(body0, big) || !MakeSide(body1, small)) return;
  // The breaking distance Bullet's manifold for this pair would have.
  const btScalar breaking =
      std::min(body0->getCollisionObject()->getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold),
               body1->getCollisionObject()->getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold));
  if (small.Count() > big.Count()) std::swap(big, small);
  const PairTest pair{tracker_, breaking};
  const btDbvt* tree = big.Tree();
  const btTransform toBig = big.world->inverse();

  for (int j = 0; j < small.Count(); ++j) {
    const btBoxShape* boxB;
    const ColliderSlot* b;
    btTransform poseB;
    if (!small.Child(j, boxB, b, poseB)) continue;
    btVector3 minB, maxB;
    boxB->getAabb(poseB, minB, maxB);
    auto test = [&](int i) {
      const btBoxShape* boxA;
      const ColliderSlot* a;
      btTransform poseA;
      if (big.Child(i, boxA, a, poseA)) pair.Test(boxB, b, poseB, minB, maxB, boxA, a, poseA);
    };
    if (!tree || !tree->m_root) {
      for (int i = 0; i < big.Count(); ++i) test(i);
      continue;
    }
    // The small side's box in the big compound's frame, against its tree.
    btVector3 localMin, localMax;
    boxB->getAabb(toBig * poseB, localMin, localMax);
    const btDbvtVolume volume = btDbvtVolume::FromMM(localMin, localMax);
    const btDbvtNode* stack[64];
    int top = 0;
    stack[top++] = tree->m_root;
    while (top > 0) {
      const btDbvtNode* n = stack[--top];
      if (!Intersect(n->volume, volume)) continue;
      if (n->isleaf()) {
        test(n->dataAsInt);
      } else if (top + 2 <= 64) {
        stack[top++] = n->childs[0];
        stack[top++] = n->childs[1];
      } else {
        // A tree this deep is not a tree of one body's boxes; test its
        // leaves one by one rather than lose any.
        for (int i = 0; i < big.Count(); ++i) test(i);
        break;
      }
    }
  }
}
