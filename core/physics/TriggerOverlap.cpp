#include "core/physics/TriggerOverlap.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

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

// A child's box, collider, world pose and world bounds, worked out the
// first time a pair asks for it within one call.
struct ChildBox {
  const btBoxShape* box = nullptr;
  const ColliderSlot* slot = nullptr;
  btTransform pose;
  btVector3 min, max;
  uint32_t stamp = 0;  // the call it was worked out in
  bool ok = false;
};

class ChildCache {
 public:
  void Begin(const Side& side, uint32_t stamp) {
    side_ = &side;
    stamp_ = stamp;
    if (boxes_.size() < size_t(side.Count())) boxes_.resize(size_t(side.Count()));
  }
  const ChildBox* Get(int i) {
    ChildBox& c = boxes_[size_t(i)];
    if (c.stamp != stamp_) {
      c.stamp = stamp_;
      c.ok = side_->Child(i, c.box, c.slot, c.pose);
      if (c.ok) c.box->getAabb(c.pose, c.min, c.max);
    }
    return c.ok ? &c : nullptr;
  }

 private:
  const Side* side_ = nullptr;
  uint32_t stamp_ = 0;
  std::vector<ChildBox> boxes_;
};

// The bounds `v` (in one frame) take in another, `t` taking the first to
// the second: they hold every point `v` held.
btDbvtVolume Moved(const btDbvtVolume& v, const btTransform& t) {
  return btDbvtVolume::FromCE(t * v.Center(), t.getBasis().absolute() * v.Extents());
}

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

  // Calls run one at a time, on the thread that steps the world.
  static thread_local ChildCache bigBoxes, smallBoxes;
  static thread_local uint32_t calls = 0;
  static thread_local std::vector<std::pair<const btDbvtNode*, const btDbvtNode*>> pairs;
  struct Visit {
    const btDbvtNode* big;
    const btDbvtNode* small;
    btDbvtVolume moved;  // small's bounds in the big side's frame
  };
  static thread_local std::vector<Visit> visits;
  if (++calls == 0) calls = 1;  // 0 marks a child never worked out
  bigBoxes.Begin(big, calls);
  smallBoxes.Begin(small, calls);
  // Child i of the big side against child j of the small one.
  auto test = [&](int i, int j) {
    const ChildBox* b = smallBoxes.Get(j);
    if (!b) return;
    const ChildBox* c = bigBoxes.Get(i);
    if (!c) return;
    const ColliderSlot* a = c->slot;
    if (a == b->slot || !b->slot->Meets(*a)) return;
    if (!TestAabbAgainstAabb2(b->min, b->max, c->min, c->max)) return;
    const float gap = BoxSeparation(b->pose, b->box->getHalfExtentsWithMargin(), c->pose,
                                    c->box->getHalfExtentsWithMargin());
    if (gap <= breaking) tracker_->AddOverlap(*b->slot, *a, gap);
  };

  const btDbvt* tree = big.Tree();
  if (!tree || !tree->m_root) {
    for (int j = 0; j < small.Count(); ++j)
      for (int i = 0; i < big.Count(); ++i) test(i, j);
    return;
  }
  const btTransform toBig = big.world->inverse();
  const btDbvt* smallTree = small.Tree();
  if (smallTree && smallTree->m_root) {
    // Both trees at once, the small one's bounds carried into the big
    // one's frame: a pair of far-apart branches costs one test.
    // Each entry carries the small node's bounds already carried over.
    const btTransform smallToBig = toBig * *small.world;
    visits.clear();
    visits.push_back({tree->m_root, smallTree->m_root, Moved(smallTree->m_root->volume, smallToBig)});
    while (!visits.empty()) {
      const Visit v = visits.back();
      visits.pop_back();
      if (!Intersect(v.big->volume, v.moved)) continue;
      if (v.big->isleaf() && v.small->isleaf()) {
        test(v.big->dataAsInt, v.small->dataAsInt);
      } else if (v.small->isleaf() ||
                 (v.big->isinternal() && v.big->volume.Lengths().length2() >= v.moved.Lengths().length2())) {
        visits.push_back({v.big->childs[0], v.small, v.moved});
        visits.push_back({v.big->childs[1], v.small, v.moved});
      } else {
        for (const btDbvtNode* child : v.small->childs)
          visits.push_back({v.big, child, Moved(child->volume, smallToBig)});
      }
    }
    return;
  }
  for (int j = 0; j < small.Count(); ++j) {
    const ChildBox* b = smallBoxes.Get(j);
    if (!b) continue;
    // The small side's box in the big compound's frame, against its tree.
    btVector3 localMin, localMax;
    b->box->getAabb(toBig * b->pose, localMin, localMax);
    const btDbvtVolume volume = btDbvtVolume::FromMM(localMin, localMax);
    pairs.clear();
    pairs.emplace_back(tree->m_root, nullptr);
    while (!pairs.empty()) {
      const btDbvtNode* n = pairs.back().first;
      pairs.pop_back();
      if (!Intersect(n->volume, volume)) continue;
      if (n->isleaf()) {
        test(n->dataAsInt, j);
      } else {
        pairs.emplace_back(n->childs[0], nullptr);
        pairs.emplace_back(n->childs[1], nullptr);
      }
    }
  }
}
