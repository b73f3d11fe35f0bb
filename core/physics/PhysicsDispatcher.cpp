#include "core/physics/PhysicsDispatcher.h"

#include <new>
#include <typeinfo>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <LinearMath/btPoolAllocator.h>
#include <btBulletCollisionCommon.h>

#include "core/physics/ProxyInfo.h"
#include "core/physics/TriggerOverlap.h"

namespace {

void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  const btBroadphaseProxy* p0 = pair.m_pProxy0;
  const btBroadphaseProxy* p1 = pair.m_pProxy1;
  if (pair.m_algorithm && !TestAabbAgainstAabb2(p0->m_aabbMin, p0->m_aabbMax, p1->m_aabbMin, p1->m_aabbMax) &&
      typeid(*pair.m_algorithm) == typeid(TriggerOverlap) &&
      static_cast<const btCollisionObject*>(p0->m_clientObject)->isActive() &&
      static_cast<const btCollisionObject*>(p1->m_clientObject)->isActive())
    return;
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

}  // namespace

PhysicsDispatcher::PhysicsDispatcher(btCollisionConfiguration* config, ContactTracker& tracker)
    : btCollisionDispatcher(config), tracker_(tracker) {
  setNearCallback(&NearCallback);
}

btCollisionAlgorithm* PhysicsDispatcher::findAlgorithm(const btCollisionObjectWrapper* body0,
                                                       const btCollisionObjectWrapper* body1,
                                                       btPersistentManifold* sharedManifold,
                                                       ebtDispatcherQueryType queryType) {
  // Compound algorithms ask again for each child pair with the same
  // objects; by then a trigger pair has been taken already.
  auto* p0 = static_cast<const ProxyInfo*>(body0->getCollisionObject()->getUserPointer());
  auto* p1 = static_cast<const ProxyInfo*>(body1->getCollisionObject()->getUserPointer());
  const bool trigger = p0 && p1 && (p0->trigger || p1->trigger);
  if (!trigger || fullTriggerContacts_ || queryType != BT_CONTACT_POINT_ALGORITHMS)
    return btCollisionDispatcher::findAlgorithm(body0, body1, sharedManifold, queryType);
  btCollisionAlgorithmConstructionInfo ci;
  ci.m_dispatcher1 = this;
  ci.m_manifold = sharedManifold;
  // Bullet frees an algorithm into its pool when it came from there and to
  // the heap otherwise; the pool's slots fit its own largest algorithm.
  const int size = int(sizeof(TriggerOverlap));
  void* mem = size <= m_collisionAlgorithmPoolAllocator->getElementSize() ? allocateCollisionAlgorithm(size)
                                                                           : btAlignedAlloc(size_t(size), 16);
  return new (mem) TriggerOverlap(ci, tracker_);
}
