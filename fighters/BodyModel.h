#pragma once
// The fighter's body model: a rounded torso with a head, and two legs on
// hip pivots that the Animator swings while its kWalkParameter is 1. It
// stands on its root's origin, about 2 units tall, facing +z.
//
//   root (Animator; limbs = the hips, body = "Torso")
//     Torso (SkinnedMeshRenderer)
//       Head
//         Hat (when one is worn)
//     HipL, HipR (pivots)
//       LegL, LegR

#include <utility>

#include "core/math/Math.h"
#include "core/render/MeshFilter.h"
#include "core/scene/Scene.h"

namespace BodyModel {
// The Animator parameter that walks the model: 1 while the fighter walks,
// 0 while it stands.
inline constexpr const char* kWalkParameter = "MoveSpeed";
// Builds the model under `parent` (or as a root) and returns its root.
SceneNode& Build(Scene& scene, SceneNode* parent, Rgba color);
// Gives every renderer under `root` its own material in `color`, except a
// hat's, which keeps its own colours.
void SetColor(SceneNode& root, Rgba color);

// Hats are looks only: meshes without colliders or bodies, in colours of
// their own.
enum class Hat { None, Cap, Party, TopHat, Crown };
// Puts `hat` on the model whose root is `root` in place of any hat worn
// (the old one is destroyed at the end of the frame). Nothing without a
// head.
void WearHat(SceneNode& root, Hat hat);
// One visible part under `parent`: `mesh` drawn by a renderer R in its own
// material of `color`, at `pos` and `scale` in the parent's space.
template <class R>
SceneNode& Part(Scene& s, const char* name, SceneNode& parent, MeshPtr mesh, Vec3 pos, Vec3 scale, Rgba color) {
  SceneNode& n = s.CreateNode(name, &parent);
  n.SetLocalPosition(pos);
  n.SetLocalScale(scale);
  n.AddComponent<MeshFilter>().mesh = std::move(mesh);
  n.AddComponent<R>().MaterialInstance().color = color;
  return n;
}
}  // namespace BodyModel
