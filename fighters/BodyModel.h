#pragma once
// The fighter's body model: a rounded torso with a head, and two legs on
// hip pivots that the Animator swings while its kWalkParameter is 1. It
// stands on its root's origin, about 2 units tall, facing +z.
//
//   root (Animator; limbs = the hips, body = "Torso")
//     Torso (SkinnedMeshRenderer)
//       Head
//     HipL, HipR (pivots)
//       LegL, LegR

#include "core/math/Math.h"

class Scene;
class SceneNode;

namespace BodyModel {
// The Animator parameter that walks the model: 1 while the fighter walks,
// 0 while it stands.
inline constexpr const char* kWalkParameter = "MoveSpeed";
// Builds the model under `parent` (or as a root) and returns its root.
SceneNode& Build(Scene& scene, SceneNode* parent, Rgba color);
// Gives every renderer under `root` its own material in `color`.
void SetColor(SceneNode& root, Rgba color);
}  // namespace BodyModel
