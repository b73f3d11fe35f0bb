#pragma once
// What the physics world hangs on each Bullet collision object (its user
// pointer): who owns it and what the pair filter needs to know.

#include <cstdint>

class btCompoundShape;
struct BodySlot;
struct ColliderSlot;

struct ProxyInfo {
  BodySlot* body = nullptr;              // owning body; none for a static collider
  ColliderSlot* single = nullptr;        // the collider of a static object
  btCompoundShape* compound = nullptr;   // children carry their ColliderSlot as user pointer
  uint32_t layers = 0;                   // bit n: some collider of this object is on layer n
  bool trigger = false;                  // the object holds trigger colliders only
  bool dynamic = false;                  // on a body that is not kinematic (frozen counts as dynamic)
  uint32_t group = 0;                    // bodies of one nonzero group never meet (the grouping body's id)

  // The collider that a contact point's shape index names on this object.
  ColliderSlot* ColliderAt(int childIndex) const;
};
