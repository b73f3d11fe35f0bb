#pragma once
// What the physics world hangs on each Bullet collision object (its user
// pointer): who owns it and what the pair filter needs to know.

#include <array>
#include <cstdint>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <LinearMath/btVector3.h>

class btBoxShape;
class btCollisionShape;
class btCompoundShape;
struct BodySlot;
struct ColliderSlot;

// Whether layer `a` meets layer `b` by a world's layer matrix (none: every
// layer meets every other).
inline bool LayersMeet(const std::array<uint32_t, 32>* matrix, int a, int b) {
  return !matrix || (((*matrix)[a] >> b) & 1u);
}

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

  // What the trigger test reads of each child of `compound`, in one place:
  // its bounds in the object's own frame (margin included), and of all of
  // them, and its box. Remade when the compound's children change; an info
  // is made anew with every rebuild of its object.
  struct ChildBox {
    const ColliderSlot* slot = nullptr;  // none: not a box of a collider
    btVector3 half;                      // the box's half extents, margin not included
    btVector3 halfWithMargin;
    float margin = 0;
    // The collider's layer and its world's layer matrix, as the collider
    // has them (a collider that changes layer has its object rebuilt).
    int layer = 0;
    const std::array<uint32_t, 32>* matrix = nullptr;
    // The layer matrix lets this box's layer meet the other's.
    bool Meets(const ChildBox& other) const { return LayersMeet(matrix, layer, other.layer); }
    static ChildBox Of(const btBoxShape& shape, const ColliderSlot* slot);
  };
  struct Children {
    std::vector<btDbvtAabbMm> bounds;
    std::vector<ChildBox> boxes;
    btDbvtAabbMm all = btDbvtAabbMm::FromMM(btVector3(0, 0, 0), btVector3(0, 0, 0));
  };
  const Children& KeptChildren() const;
  // The contact breaking distance of the object's shape (`shape`: the one
  // it carries), kept like the children.
  float BreakingDistance(const btCollisionShape& shape) const;

 private:
  mutable Children children_;
  mutable int childrenRevision_ = -1;
  mutable float breaking_ = -1;
  mutable int breakingRevision_ = -1;
};
