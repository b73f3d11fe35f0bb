#pragma once
// Draws the node's MeshFilter mesh with a material.

#include "core/render/Material.h"
#include "core/scene/Component.h"

class MeshRenderer : public Component {
  INKFIST_COMPONENT(MeshRenderer)
 public:
  // The shared material.
  MaterialPtr material = MakeMaterial(Rgba(1, 1, 1, 1));
  // Gives this renderer its own copy of its material (once) and returns it,
  // so changing its colour touches no other node.
  Material& MaterialInstance() {
    if (!ownsMaterial_ || !material) {
      material = std::make_shared<Material>(material ? *material : Material{});
      ownsMaterial_ = true;
    }
    return *material;
  }
  bool castShadow = true;

 protected:
  // A copy shares the material again until it asks for its own.
  bool ownsMaterial_ = false;

 public:
  MeshRenderer() = default;
  MeshRenderer(const MeshRenderer& o) : Component(o), material(o.material), castShadow(o.castShadow) {}
};

// The renderer of the fighter's body model. The body model here is a mesh
// moved by the animation controller (see Animator), not a skinned rig.
class SkinnedMeshRenderer final : public MeshRenderer {
  INKFIST_COMPONENT(SkinnedMeshRenderer)
};
