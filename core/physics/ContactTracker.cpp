#include "core/physics/ContactTracker.h"

#include <algorithm>
#include <cmath>

#include "core/physics/BodySlot.h"
#include "core/physics/BulletMath.h"
#include "core/physics/Collider.h"
#include "core/physics/ColliderSlot.h"
#include "core/physics/RigidBody.h"

using physics::FromBt;

namespace {
// Bit 63 tells triggers from solid contacts; the ids take 31 bits each.
uint64_t Key(uint32_t lo, uint32_t hi, bool trigger) {
  return (uint64_t(trigger) << 63) | (uint64_t(lo & 0x7FFFFFFFu) << 31) | uint64_t(hi & 0x7FFFFFFFu);
}
}  // namespace

void ContactTracker::Reset() {
  runs_.clear();
  keys_.clear();
  touching_.clear();
  next_.clear();
  events_.clear();
  points_.clear();
}

namespace {
bool IsFinite(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

// The contact point between the two surfaces, or false when Bullet gave
// something that is not a number.
bool Midpoint(const btManifoldPoint& pt, btVector3& mid) {
  mid = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * btScalar(0.5);
  return IsFinite(mid) && IsFinite(pt.m_normalWorldOnB);
}

bool ListensOn(const SceneNode* n) {
  if (!n || !n->MayHandle(kHookCollision)) return false;
  for (const auto& c : n->Components())
    if (c->Handles(kHookCollision) && !c->IsDestroying()) return true;
  return false;
}

// A collision hook would hear the pair on this collider's side.
bool Listens(const ColliderSlot& c) {
  return ListensOn(c.node) || (c.owner && c.owner->node != c.node && ListensOn(c.owner->node));
}
}  // namespace

void ContactTracker::SortByPair(std::vector<SortKey>& keys, std::vector<SortKey>& scratch) {
  // Keys are made in scan order (run indices rising), so a sort that keeps
  // equal pairs in their order sorts by pair, then run.
  const size_t n = keys.size();
  if (n < 64) {
    std::stable_sort(keys.begin(), keys.end(), [](const SortKey& x, const SortKey& y) { return x.pair < y.pair; });
    return;
  }
  // The ids use only their low bits: packed without the gaps between the
  // three fields (the order of keys stays the same), a key spans a few
  // digits instead of eight bytes.
  uint64_t ids = 0;
  for (const SortKey& k : keys) ids |= (k.pair >> 31) | k.pair;
  ids &= 0x7FFFFFFFu;
  const int idBits = ids ? 64 - __builtin_clzll(ids) : 1;
  const uint64_t idMask = (uint64_t(1) << idBits) - 1;
  uint64_t any = 0, every = ~0ull;
  for (SortKey& k : keys) {
    k.pair = (k.pair >> 63) << (2 * idBits) | ((k.pair >> 31) & idMask) << idBits | (k.pair & idMask);
    any |= k.pair;
    every &= k.pair;
  }
  const uint64_t varying = any ^ every;
  // A byte at a time for a few keys, eleven bits for many: the count table
  // is cleared and summed once a pass.
  const int digitBits = n < 4096 ? 8 : 11;
  const uint64_t digitMask = (uint64_t(1) << digitBits) - 1;
  const int width = 2 * idBits + 1;
  scratch.resize(n);
  uint32_t start[1 << 11];
  for (int shift = 0; shift < width; shift += digitBits) {
    if (((varying >> shift) & digitMask) == 0) continue;
    std::fill_n(start, size_t(1) << digitBits, 0u);
    for (const SortKey& k : keys) ++start[(k.pair >> shift) & digitMask];
    uint32_t at = 0;
    for (size_t d = 0; d <= digitMask; ++d) {
      const uint32_t count = start[d];
      start[d] = at;
      at += count;
    }
    for (const SortKey& k : keys) scratch[start[(k.pair >> shift) & digitMask]++] = k;
    keys.swap(scratch);
  }
  for (SortKey& k : keys)
    k.pair = (k.pair >> (2 * idBits)) << 63 | ((k.pair >> idBits) & idMask) << 31 | (k.pair & idMask);
}

void ContactTracker::BeginStep() {
  runs_.clear();
  keys_.clear();
}

void ContactTracker::AddOverlap(const ColliderSlot& c0, const ColliderSlot& c1, float separation) {
  const bool swap = c0.id > c1.id;
  const ColliderSlot* a = swap ? &c1 : &c0;
  const ColliderSlot* b = swap ? &c0 : &c1;
  keys_.push_back({Key(a->id, b->id, true), uint32_t(runs_.size())});
  runs_.push_back({nullptr, a, b, separation, 0, 0, false});
}

void ContactTracker::Collect(btDispatcher& dispatcher) {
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
    bool open = false;  // the last run may take the next point
    for (int j = 0; j < n; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      const ColliderSlot* c0 = p0->ColliderAt(pt.m_index0);
      const ColliderSlot* c1 = p1->ColliderAt(pt.m_index1);
      btVector3 mid;
      if (!c0 || !c1 || c0 == c1 || !Midpoint(pt, mid)) {
        open = false;
        continue;
      }
      const bool swap = c0->id > c1->id;
      const uint64_t key = swap ? Key(c1->id, c0->id, trigger) : Key(c0->id, c1->id, trigger);
      const float distance = pt.getDistance();
      if (open && keys_.back().pair == key) {
        Run& r = runs_.back();
        r.closest = std::min(r.closest, distance);
        ++r.count;
        continue;
      }
      keys_.push_back({key, uint32_t(runs_.size())});
      runs_.push_back({m, swap ? c1 : c0, swap ? c0 : c1, distance, uint16_t(j), 1, swap});
      open = true;
    }
  }
  SortByPair(keys_, scratch_);

  next_.clear();
  // Both lists are sorted: one walk along touching_ answers "was it
  // touching" for every key.
  auto seen = touching_.begin();
  for (size_t i = 0; i < keys_.size();) {
    const uint64_t key = keys_[i].pair;
    size_t end = i;
    float closest = runs_[keys_[i].run].closest;
    while (end < keys_.size() && keys_[end].pair == key) {
      closest = std::min(closest, runs_[keys_[end].run].closest);
      ++end;
    }
    while (seen != touching_.end() && *seen < key) ++seen;
    const bool was = seen != touching_.end() && *seen == key;
    if (was || closest <= 0) {
      next_.push_back(key);
      if (!was) AddEvent(i, end);
    }
    i = end;
  }
  touching_.swap(next_);  // keys come out sorted: keys_ was sorted
}

void ContactTracker::AddEvent(size_t firstKey, size_t endKey) {
  const Run& head = runs_[keys_[firstKey].run];
  const ColliderSlot* a = head.a;
  const ColliderSlot* b = head.b;
  Event e;
  e.a = a->component;
  e.b = b->component;
  if (a->owner) e.bodyA = a->owner->component;
  if (b->owner) e.bodyB = b->owner->component;
  e.trigger = (keys_[firstKey].pair >> 63) != 0;
  e.firstPoint = uint32_t(points_.size());
  if (!e.trigger && (Listens(*a) || Listens(*b))) {
    for (size_t k = firstKey; k < endKey; ++k) {
      const Run& r = runs_[keys_[k].run];
      if (!r.manifold) continue;
      for (int j = r.first; j < r.first + r.count; ++j) {
        const btManifoldPoint& p = r.manifold->getContactPoint(j);
        btVector3 mid;
        Midpoint(p, mid);
        // Bullet's normal points from body 1 toward body 0.
        const Vec3 normal = FromBt(p.m_normalWorldOnB);
        points_.push_back({FromBt(mid), r.swap ? -normal : normal});
      }
    }
  }
  e.pointCount = uint32_t(points_.size()) - e.firstPoint;
  events_.push_back(std::move(e));
}
