#include "core/physics/ContactTracker.h"

#include <algorithm>

#include "core/physics/BodySlot.h"
#include "core/physics/BulletMath.h"
#include "core/physics/Collider.h"
#include "core/physics/ColliderSlot.h"
#include "core/physics/RigidBody.h"

using physics::FromBt;

ColliderSlot* ProxyInfo::ColliderAt(int childIndex) const {
  if (single) return single;
  if (!compound || childIndex < 0 || childIndex >= compound->getNumChildShapes()) return nullptr;
  return static_cast<ColliderSlot*>(compound->getChildShape(childIndex)->getUserPointer());
}

namespace {
// Bit 63 tells triggers from solid contacts; the ids take 31 bits each.
uint64_t Key(uint32_t lo, uint32_t hi, bool trigger) {
  return (uint64_t(trigger) << 63) | (uint64_t(lo & 0x7FFFFFFFu) << 31) | uint64_t(hi & 0x7FFFFFFFu);
}
}  // namespace

void ContactTracker::Reset() {
  hits_.clear();
  touching_.clear();
  next_.clear();
  events_.clear();
  points_.clear();
}

void ContactTracker::Collect(btDispatcher& dispatcher) {
  hits_.clear();
  events_.clear();
  points_.clear();
  const int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int n = m->getNumContacts();
    if (n == 0) continue;
    auto* p0 = static_cast<const ProxyInfo*>(m->getBody0()->getUserPointer());
    auto* p1 = static_cast<const ProxyInfo*>(m->getBody1()->getUserPointer());
    if (!p0 || !p1) continue;
    const bool trigger = p0->trigger || p1->trigger;
    for (int j = 0; j < n; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      ColliderSlot* c0 = p0->ColliderAt(pt.m_index0);
      ColliderSlot* c1 = p1->ColliderAt(pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      const bool swap = c0->id > c1->id;
      Hit h;
      h.a = swap ? c1 : c0;
      h.b = swap ? c0 : c1;
      h.key = swap ? Key(c1->id, c0->id, trigger) : Key(c0->id, c1->id, trigger);
      h.seq = uint32_t(hits_.size());
      h.distance = pt.getDistance();
      h.point.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * btScalar(0.5));
      // Bullet's normal points from body 1 toward body 0.
      Vec3 normal = FromBt(pt.m_normalWorldOnB);
      h.point.normal = swap ? -normal : normal;
      if (!math::IsFinite(h.point.point) || !math::IsFinite(h.point.normal)) continue;
      hits_.push_back(h);
    }
  }
  std::sort(hits_.begin(), hits_.end(), [](const Hit& x, const Hit& y) {
    return x.key != y.key ? x.key < y.key : x.seq < y.seq;
  });

  next_.clear();
  for (size_t i = 0; i < hits_.size();) {
    size_t end = i;
    float closest = hits_[i].distance;
    while (end < hits_.size() && hits_[end].key == hits_[i].key) {
      closest = std::min(closest, hits_[end].distance);
      ++end;
    }
    const uint64_t key = hits_[i].key;
    const bool was = std::binary_search(touching_.begin(), touching_.end(), key);
    if (was || closest <= 0) {
      next_.push_back(key);
      if (!was) {
        auto* a = static_cast<const ColliderSlot*>(hits_[i].a);
        auto* b = static_cast<const ColliderSlot*>(hits_[i].b);
        Event e;
        e.a = a->component;
        e.b = b->component;
        if (a->owner) e.bodyA = a->owner->component;
        if (b->owner) e.bodyB = b->owner->component;
        e.trigger = (key >> 63) != 0;
        e.firstPoint = uint32_t(points_.size());
        for (size_t k = i; k < end; ++k) points_.push_back(hits_[k].point);
        e.pointCount = uint32_t(end - i);
        events_.push_back(std::move(e));
      }
    }
    i = end;
  }
  touching_.swap(next_);  // keys come out sorted: hits_ was sorted by key
}
