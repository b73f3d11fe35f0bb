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

// A renderer that marks the main mesh of an animated model, so the game can
// tell it from the model's other parts. It draws as a MeshRenderer: the
// mesh is moved by its nodes, not by a skinned rig.
class SkinnedMeshRenderer final : public MeshRenderer {
  INKFIST_COMPONENT(SkinnedMeshRenderer)
};
