#pragma once
// A box collider: `size` and `center` in the node's own space (scaled by
// the node's world scale). A zero size is allowed and collides as a point.

#include "core/physics/Collider.h"

class BoxCollider final : public Collider {
  INKFIST_COMPONENT(BoxCollider)
 public:
  const Vec3& Size() const { return size_; }
  const Vec3& Center() const { return center_; }
  // Non-finite values are refused with a warning; negative sizes use their
  // magnitude.
  void SetSize(const Vec3& size);
  void SetCenter(const Vec3& center);

  Vec3 ClosestPoint(const Vec3& world) const override;

 private:
  Vec3 size_{1};
  Vec3 center_{0};
};
