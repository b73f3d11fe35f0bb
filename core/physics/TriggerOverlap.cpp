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
  const btCollisionShape* shape = nullptr;  // the object's own

  int Count() const { return compound ? compound->getNumChildShapes() : (single ? 1 : 0); }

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
  s.shape = shape;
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

// The bounds of a side's children in its own frame, and of all of them.
struct Bounds {
  explicit Bounds(const Side& s) {
    if (s.compound) {
      const std::vector<btDbvtAabbMm>& v = s.info->ChildBounds(all);
      at = v.data();
      count = int(v.size());
    } else {
      btVector3 lo, hi;
      s.single->getAabb(btTransform::getIdentity(), lo, hi);
      all = btDbvtAabbMm::FromMM(lo, hi);
      count = 1;
    }
  }
  const btDbvtAabbMm& operator[](int i) const { return at ? at[i] : all; }
  const btDbvtAabbMm* at = nullptr;  // none: one box, whose bounds are `all`
  int count = 0;
  btDbvtAabbMm all;
};

// Takes bounds from one frame into another: the bounds there hold every
// point the first held.
struct Carry {
  explicit Carry(const btTransform& t) : t(t), abs(t.getBasis().absolute()) {}
  btDbvtVolume operator()(const btDbvtVolume& v) const { return btDbvtVolume::FromCE(t * v.Center(), abs * v.Extents()); }
  btTransform t;
  btMatrix3x3 abs;
};

}  // namespace

void TriggerOverlap::processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                      const btDispatcherInfo&, btManifoldResult*) {
  Side big, small;
  if (!MakeSide(body0, big) || !MakeSide(body1, small)) return;
  if (small.Count() > big.Count()) std::swap(big, small);
  if (small.Count() == 0) return;  // an object left without boxes until its rebuild
  // The breaking distance Bullet's manifold for this pair would have.
  const btScalar reach = std::min(big.info->BreakingDistance(*big.shape), small.info->BreakingDistance(*small.shape));
  const Bounds bigBounds(big), smallBounds(small);

  // Calls run one at a time, on the thread that steps the world.
  static thread_local ChildCache bigBoxes, smallBoxes;
  static thread_local std::vector<int> near;
  static thread_local uint32_t calls = 0;
  if (++calls == 0) calls = 1;  // 0 marks a child never worked out
  bigBoxes.Begin(big, calls);
  smallBoxes.Begin(small, calls);

  auto test = [&](const ChildBox& b, int i) {
    const ChildBox* c = bigBoxes.Get(i);
    if (!c) return;
    const ColliderSlot* a = c->slot;
    if (a == b.slot || !b.slot->Meets(*a)) return;
    if (!TestAabbAgainstAabb2(b.min, b.max, c->min, c->max)) return;
    const float gap =
        BoxSeparation(b.pose, b.box->getHalfExtentsWithMargin(), c->pose, c->box->getHalfExtentsWithMargin(), reach);
    if (gap <= reach) tracker_->AddOverlap(*b.slot, *a, gap);
  };
  if (!big.compound) {
    // One box against one: the world bounds are the only filter.
    if (const ChildBox* b = smallBoxes.Get(0)) test(*b, 0);
    return;
  }

  // A pair of children is tested when the small one's box, bounded in the
  // big side's frame, meets the big one's bounds there (the test the big
  // side's bounding tree would make). Before that, cheaper filters that
  // every such pair passes: the big side's children near the whole small
  // side, and the small side's children near those.
  // The filters' bounds are grown a millimetre, so rounding can never make
  // them miss what the exact test would find.
  const btVector3 slack(1e-3f, 1e-3f, 1e-3f);
  const btTransform toBig = big.world->inverse();
  const Carry intoBig(toBig * *small.world);
  btDbvtAabbMm smallThere = intoBig(smallBounds.all);
  smallThere.Expand(slack);
  if (!Intersect(bigBounds.all, smallThere)) return;
  near.clear();
  btDbvtAabbMm nearAll;
  for (int i = 0; i < bigBounds.count; ++i) {
    if (!Intersect(bigBounds[i], smallThere)) continue;
    if (near.empty()) {
      nearAll = bigBounds[i];
    } else {
      Merge(btDbvtAabbMm(nearAll), bigBounds[i], nearAll);
    }
    near.push_back(i);
  }
  if (near.empty()) return;
  for (int j = 0; j < smallBounds.count; ++j) {
    btDbvtAabbMm nearby = intoBig(smallBounds[j]);
    nearby.Expand(slack);
    if (!Intersect(nearAll, nearby)) continue;
    const ChildBox* b = smallBoxes.Get(j);
    if (!b) continue;
    btVector3 lo, hi;
    b->box->getAabb(toBig * b->pose, lo, hi);
    const btDbvtAabbMm there = btDbvtAabbMm::FromMM(lo, hi);
    for (int i : near)
      if (Intersect(bigBounds[i], there)) test(*b, i);
  }
}
