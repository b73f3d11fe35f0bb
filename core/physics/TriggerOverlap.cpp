#include "core/physics/TriggerOverlap.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <btBulletCollisionCommon.h>

#include "core/math/Float4.h"
#include "core/physics/BoxSeparation.h"
#include "core/physics/BulletMath.h"
#include "core/physics/ColliderSlot.h"
#include "core/physics/ContactTracker.h"
#include "core/physics/ProxyInfo.h"

using namespace f4;
using physics::ToF4;

namespace {

// The box bounds of a box posed at `pose`: what btBoxShape::getAabb gives,
// from the kept half extents instead of the shape.
void BoxBounds(const ProxyInfo::ChildBox& box, const btTransform& pose, btVector3& lo, btVector3& hi) {
  btTransformAabb(box.half, box.margin, pose, lo, hi);
}

// One side of the pair: a compound of boxes or a single box.
struct Side {
  const btTransform* world = nullptr;
  const btCompoundShape* compound = nullptr;
  const ProxyInfo* info = nullptr;
  const btCollisionShape* shape = nullptr;  // the object's own
  const ProxyInfo::Children* children = nullptr;  // a compound's
  ProxyInfo::ChildBox single;  // the one box of a side that is not a compound
  btDbvtAabbMm singleBounds;

  int Count() const { return compound ? int(children->boxes.size()) : 1; }
  const ProxyInfo::ChildBox& Box(int i) const { return compound ? children->boxes[size_t(i)] : single; }
  // The bounds of child i in the side's own frame, and of all of them.
  const btDbvtAabbMm& Bounds(int i) const { return compound ? children->bounds[size_t(i)] : singleBounds; }
  const btDbvtAabbMm& AllBounds() const { return compound ? children->all : singleBounds; }
  btTransform Pose(int i) const { return compound ? *world * compound->getChildTransform(i) : *world; }
};

bool MakeSide(const btCollisionObjectWrapper* w, Side& s) {
  s.world = &w->getWorldTransform();
  s.info = static_cast<const ProxyInfo*>(w->getCollisionObject()->getUserPointer());
  if (!s.info) return false;
  const btCollisionShape* shape = w->getCollisionShape();
  s.shape = shape;
  if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
    s.compound = static_cast<const btCompoundShape*>(shape);
    s.children = &s.info->KeptChildren();
  } else if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
    s.single = ProxyInfo::ChildBox::Of(*static_cast<const btBoxShape*>(shape), s.info->single);
    btVector3 lo, hi;
    BoxBounds(s.single, btTransform::getIdentity(), lo, hi);
    s.singleBounds = btDbvtAabbMm::FromMM(lo, hi);
  } else {
    return false;
  }
  return true;
}

// A child's box, world pose and world bounds, worked out the first time a
// pair asks for it within one call.
struct PosedChild {
  const ProxyInfo::ChildBox* box = nullptr;
  btTransform pose;
  btVector3 min, max;
  uint32_t stamp = 0;  // the call it was worked out in
};

class ChildCache {
 public:
  void Begin(const Side& side, uint32_t stamp) {
    side_ = &side;
    stamp_ = stamp;
    if (boxes_.size() < size_t(side.Count())) boxes_.resize(size_t(side.Count()));
  }
  // None when the child is not a box of a collider.
  const PosedChild* Get(int i) {
    PosedChild& c = boxes_[size_t(i)];
    if (c.stamp != stamp_) {
      c.stamp = stamp_;
      c.box = &side_->Box(i);
      if (c.box->slot) {
        c.pose = side_->Pose(i);
        BoxBounds(*c.box, c.pose, c.min, c.max);
      }
    }
    return c.box->slot ? &c : nullptr;
  }

 private:
  const Side* side_ = nullptr;
  uint32_t stamp_ = 0;
  std::vector<PosedChild> boxes_;
};


// Bounds as lowest and highest corner, x, y, z in lanes 0 to 2.
struct Span {
  F4 lo, hi;
  explicit Span(const btDbvtAabbMm& b) : lo(ToF4(b.Mins())), hi(ToF4(b.Maxs())) {}
  Span(F4 lo, F4 hi) : lo(lo), hi(hi) {}
  bool Meets(const Span& o) const { return All3((lo <= o.hi) & (hi >= o.lo)); }
};

// Takes bounds from one frame into another, grown by `grow` on every side:
// the bounds there hold every point the first held.
struct Carry {
  Carry(const btTransform& t, float grow) : origin(ToF4(t.getOrigin())), grow(Splat(grow)) {
    for (int k = 0; k < 3; ++k) {
      axis[k] = ToF4(t.getBasis().getColumn(k));
      reach[k] = Abs(axis[k]);
    }
  }
  Span operator()(const btDbvtAabbMm& b) const {
    const F4 lo = ToF4(b.Mins()), hi = ToF4(b.Maxs());
    const F4 c = (lo + hi) * Splat(0.5f), e = (hi - lo) * Splat(0.5f);
    const F4 there = axis[0] * Splat<0>(c) + axis[1] * Splat<1>(c) + axis[2] * Splat<2>(c) + origin;
    const F4 half = reach[0] * Splat<0>(e) + reach[1] * Splat<1>(e) + reach[2] * Splat<2>(e) + grow;
    return Span(there - half, there + half);
  }
  F4 axis[3], reach[3], origin, grow;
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
  // Calls run one at a time, on the thread that steps the world.
  static thread_local ChildCache bigBoxes, smallBoxes;
  static thread_local std::vector<int> near;
  static thread_local uint32_t calls = 0;
  if (++calls == 0) calls = 1;  // 0 marks a child never worked out
  bigBoxes.Begin(big, calls);
  smallBoxes.Begin(small, calls);

  auto test = [&](const PosedChild& b, int i) {
    const PosedChild* c = bigBoxes.Get(i);
    if (!c) return;
    const ColliderSlot& a = *c->box->slot;
    const ColliderSlot& own = *b.box->slot;
    if (&a == &own || !b.box->Meets(*c->box)) return;
    if (!TestAabbAgainstAabb2(b.min, b.max, c->min, c->max)) return;
    const float gap = BoxSeparation(b.pose, b.box->halfWithMargin, c->pose, c->box->halfWithMargin, reach);
    if (gap <= reach) tracker_->AddOverlap(own, a, gap);
  };
  if (!big.compound) {
    // One box against one: the world bounds are the only filter.
    if (const PosedChild* b = smallBoxes.Get(0)) test(*b, 0);
    return;
  }

  // A pair of children is tested when the small one's box, bounded in the
  // big side's frame, meets the big one's bounds there (the test the big
  // side's bounding tree would make). Before that, cheaper filters that
  // every such pair passes: the big side's children near the whole small
  // side, and the small side's children near those.
  // The filters' bounds are grown a millimetre, so rounding can never make
  // them miss what the exact test would find.
  const btTransform toBig = big.world->inverse();
  const Carry intoBig(toBig * *small.world, 1e-3f);
  const Span smallThere = intoBig(small.AllBounds());
  if (!Span(big.AllBounds()).Meets(smallThere)) return;
  near.clear();
  btDbvtAabbMm nearAll;
  const int bigCount = big.Count();
  for (int i = 0; i < bigCount; ++i) {
    const btDbvtAabbMm& bounds = big.Bounds(i);
    if (!Span(bounds).Meets(smallThere)) continue;
    if (near.empty()) {
      nearAll = bounds;
    } else {
      Merge(btDbvtAabbMm(nearAll), bounds, nearAll);
    }
    near.push_back(i);
  }
  if (near.empty()) return;
  const Span nearSpan(nearAll);
  const int smallCount = small.Count();
  for (int j = 0; j < smallCount; ++j) {
    if (!intoBig(small.Bounds(j)).Meets(nearSpan)) continue;
    const PosedChild* b = smallBoxes.Get(j);
    if (!b) continue;
    btVector3 lo, hi;
    BoxBounds(*b->box, toBig * b->pose, lo, hi);
    const btDbvtAabbMm there = btDbvtAabbMm::FromMM(lo, hi);
    for (int i : near)
      if (Intersect(big.Bounds(i), there)) test(*b, i);
  }
}
