#include "core/physics/PhysicsDispatcher.h"

#include <new>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <LinearMath/btPoolAllocator.h>
#include <btBulletCollisionCommon.h>

#include "core/physics/ProxyInfo.h"
#include "core/physics/TriggerOverlap.h"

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
