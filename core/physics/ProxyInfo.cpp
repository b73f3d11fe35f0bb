#include "core/physics/ProxyInfo.h"

#include <btBulletCollisionCommon.h>

ColliderSlot* ProxyInfo::ColliderAt(int childIndex) const {
  if (single) return single;
  if (!compound || childIndex < 0 || childIndex >= compound->getNumChildShapes()) return nullptr;
  return static_cast<ColliderSlot*>(compound->getChildShape(childIndex)->getUserPointer());
}

const std::vector<btDbvtAabbMm>& ProxyInfo::ChildBounds(btDbvtAabbMm& all) const {
  const int n = compound ? compound->getNumChildShapes() : 0;
  if (!compound || boundsRevision_ != compound->getUpdateRevision() || int(bounds_.size()) != n) {
    bounds_.clear();
    for (int i = 0; i < n; ++i) {
      btVector3 lo, hi;
      compound->getChildShape(i)->getAabb(compound->getChildTransform(i), lo, hi);
      bounds_.push_back(btDbvtAabbMm::FromMM(lo, hi));
      if (i == 0) {
        all_ = bounds_.back();
      } else {
        Merge(btDbvtAabbMm(all_), bounds_.back(), all_);
      }
    }
    boundsRevision_ = compound ? compound->getUpdateRevision() : -1;
  }
  all = all_;
  return bounds_;
}

float ProxyInfo::BreakingDistance(const btCollisionShape& shape) const {
  const int revision = compound ? compound->getUpdateRevision() : 0;
  if (breaking_ < 0 || breakingRevision_ != revision) {
    breaking_ = shape.getContactBreakingThreshold(gContactBreakingThreshold);
    breakingRevision_ = revision;
  }
  return breaking_;
}
