#include "fighters/BodyModel.h"

#include "core/render/MeshFilter.h"
#include "core/render/MeshRenderer.h"
#include "core/render/Primitives.h"
#include "core/scene/Scene.h"
#include "fighters/Animator.h"

namespace BodyModel {

SceneNode& Build(Scene& s, SceneNode* parent, Rgba color) {
  SceneNode& root = s.CreateNode("Body", parent);
  MeshPtr capsule = Primitives::Capsule(20, 6);
  SceneNode& torso = Part<SkinnedMeshRenderer>(s, "Torso", root, capsule, {0, 1.2f, 0}, {0.8f, 0.42f, 0.6f}, color);
  // The head under the torso bobs with it; undo the torso's squash.
  Part<MeshRenderer>(s, "Head", torso, Primitives::Sphere(20, 14), {0, 1.55f, 0}, {0.75f, 1.43f, 1.0f}, color);
  auto& anim = root.AddComponent<Animator>();
  anim.walkParameter = kWalkParameter;
  for (float side : {-1.0f, 1.0f}) {
    SceneNode& hip = s.CreateNode(side < 0 ? "HipL" : "HipR", &root);
    hip.SetLocalPosition({0.2f * side, 0.8f, 0});
    Part<MeshRenderer>(s, side < 0 ? "LegL" : "LegR", hip, capsule, {0, -0.4f, 0}, {0.26f, 0.4f, 0.26f}, color);
    anim.limbs.push_back(&hip);
  }
  anim.body = &torso;
  return root;
}

void SetColor(SceneNode& root, Rgba color) {
  for (MeshRenderer* r : root.GetComponentsInChildren<MeshRenderer>(true)) r->MaterialInstance().color = color;
}

}  // namespace BodyModel
