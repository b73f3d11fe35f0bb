/*
 * Leads from a child index on a Bullet object back to its collider slot, and keeps the per-child
 * bounds, box data and breaking distance so that repeated pair tests need not ask the shapes
 * again. Both caches are filled on first use inside const methods and compared with the compound's
 * update revision, so a changed compound is read anew at the next call.
 */
#include "core/physics/ProxyInfo.h"

#include <btBulletCollisionCommon.h>

#include "core/physics/ColliderSlot.h"

ColliderSlot* ProxyInfo::ColliderAt(int childIndex) const {
  // A static object has one collider, so the index is ignored here; Bullet passes -1 for a shape
  // that is not a compound.
  if (single) return single;
  if (!compound || childIndex < 0 || childIndex >= compound->getNumChildShapes()) return nullptr;
  return static_cast<ColliderSlot*>(compound->getChildShape(childIndex)->getUserPointer());
}

ProxyInfo::ChildBox ProxyInfo::ChildBox::Of(const btBoxShape& shape, const ColliderSlot* slot) {
  ChildBox box;
  box.slot = slot;
  if (slot) {
    box.layer = slot->layer;
    box.matrix = slot->matrix;
  }
  box.half = shape.getHalfExtentsWithoutMargin();
  box.halfWithMargin = shape.getHalfExtentsWithMargin();
  box.margin = shape.getMargin();
  return box;
}

const ProxyInfo::Children& ProxyInfo::KeptChildren() const {
  const int n = compound ? compound->getNumChildShapes() : 0;
  if (!compound || childrenRevision_ != compound->getUpdateRevision() || int(children_.bounds.size()) != n) {
    children_.bounds.clear();
    children_.boxes.clear();
    for (int i = 0; i < n; ++i) {
      const btCollisionShape* shape = compound->getChildShape(i);
      btVector3 lo, hi;
      shape->getAabb(compound->getChildTransform(i), lo, hi);
      children_.bounds.push_back(btDbvtAabbMm::FromMM(lo, hi));
      if (i == 0) {
        children_.all = children_.bounds.back();
      } else {
        // The first argument is a copy because `all` is also the output.
        Merge(btDbvtAabbMm(children_.all), children_.bounds.back(), children_.all);
      }
      if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        const auto& b = *static_cast<const btBoxShape*>(shape);
        children_.boxes.push_back(ChildBox::Of(b, static_cast<const ColliderSlot*>(b.getUserPointer())));
      } else {
        // The empty entry keeps boxes[i] and bounds[i] on the same child.
        children_.boxes.push_back(ChildBox{});
      }
    }
    childrenRevision_ = compound ? compound->getUpdateRevision() : -1;
  }
  return children_;
}

float ProxyInfo::BreakingDistance(const btCollisionShape& shape) const {
  const int revision = compound ? compound->getUpdateRevision() : 0;
  // A negative value means not computed yet. Without a compound the revision stays 0, so the
  // distance is computed once.
  if (breaking_ < 0 || breakingRevision_ != revision) {
    breaking_ = shape.getContactBreakingThreshold(gContactBreakingThreshold);
    breakingRevision_ = revision;
  }
  return breaking_;
}
