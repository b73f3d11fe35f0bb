#pragma once
// The fighter as the scenes lay it out: a template to copy into an arena.
//
//   <name> (PlayerCharacter or AiCharacter, RigidBody, BoxCollider)
//     Propeller      the spinning first child, on top of the head
//     Body           the animated body model (Animator, SkinnedMeshRenderer torso)
//     Shoulders      parent of both arm nodes (kept at world size by growth)
//       Arm1, Arm2   the arm nodes; a built arm reaches forward from each
//     NameTag        a world-space label over the head
//
// The root is the fighter's ground probe: it sits kFootLift below the soles,
// inside the arena slab while the fighter stands, and the body box starts
// that far above it, so the 0.6 ground sphere touches the arena only while
// the fighter stands on it.

#include <string>

#include "core/math/Math.h"
#include "core/scene/Object.h"

class Scene;
class SceneNode;

struct FighterSettings {
  enum class Kind { Player, Computer };
  Kind kind = Kind::Computer;
  std::string name = "Fighter";
  Rgba color{1, 1, 1, 1};
  float moveSpeed = 3;
  float pushForce = 600;
  Vec3 areaCenter{0};
  // The kill popup template (may be none).
  Ref<SceneNode> plusOne;
  // World units per sketch unit of a built arm.
  float armScale = 0.15f;
};

namespace FighterTemplate {
inline constexpr float kFootLift = 0.7f;
// Builds the template; copy it with Scene::Instantiate.
SceneNode& Build(Scene& scene, const FighterSettings& settings);
}  // namespace FighterTemplate
