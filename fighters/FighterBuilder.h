#pragma once
// The one way a fighter is put together, for every scene, benchmark and
// test. A FighterDef starts out as the arena's fighter; callers change the
// fields they need and leave the rest.
//
//   <name> (PlayerCharacter or AiCharacter, RigidBody, BoxCollider)
//     Spin           the first child, turned by the movement routines
//       Shoulders    parent of both arm nodes (kept at world size by growth)
//         Arm1, Arm2 the arm nodes; a built arm is each one's only child.
//                    Arm1's stroke runs outward to the left, Arm2's to the
//                    right, so the arms sweep round as the fighter spins.
//     Body           the walking body model (see BodyModel)
//     NameTag        a world-space label over the head, facing the camera
//
// The root is the fighter's ground probe: it sits kFootLift below the soles,
// inside the floor while the fighter stands, and the body box starts that
// far above it, so the 0.6 ground sphere touches the floor only while the
// fighter stands on it. A fighter placed with its root on the floor's top
// settles kFootLift lower.
//
// Build creates the nodes and components at once, in a fixed order (the
// physics and hook order of a level follow it). The fighter's own set-up
// (colour, label text, arm records) runs in its start hook, so a template
// built here and copied with Scene::Instantiate labels each copy itself.

#include <optional>
#include <string>

#include "core/math/Math.h"
#include "fighters/BodyModel.h"
#include "core/scene/Object.h"

class Scene;
class SceneNode;
class SketchLibrary;

struct FighterDef {
  enum class Kind { Player, Computer };
  Kind kind = Kind::Computer;
  // The root's name, which the name tag shows upper-cased.
  std::string name = "Fighter";
  Vec3 position{0};
  // A point the fighter turns to face, taken at its own height; none leaves
  // it facing +z.
  std::optional<Vec3> lookAt;
  Rgba color{1, 1, 1, 1};
  // Slow enough that a shove shows before the next one lands.
  float moveSpeed = 2.5f;
  // One step's acceleration: 6 units/s away and up at the fixed step. A
  // shove from the arena's middle carries a fighter about five units, so it
  // takes two or three to throw one off.
  float pushForce = 300;
  Vec3 areaCenter{0};
  // The kill popup template; none shows no popup.
  Ref<SceneNode> plusOne;
  // Where a computer fighter takes the sketches for its arms; none keeps
  // the arms it has. Not used by the player.
  Ref<SketchLibrary> library;
  // World units per sketch unit of a built arm.
  float armScale = 0.15f;
  // Builds a template (kept outside the live scene, never started) to copy
  // with Scene::Instantiate, instead of a live fighter.
  bool asTemplate = false;
  // The close-up look: a skin-coloured head with eyes, dark trousers,
  // shoulder balls and a propeller on the spinning child. Looks only.
  bool dressed = false;
  // A hat on the head; looks only.
  BodyModel::Hat hat = BodyModel::Hat::None;
};

namespace FighterBuilder {
inline constexpr float kFootLift = 0.7f;
// Builds the fighter (or its template) as a root node and returns it.
SceneNode& Build(Scene& scene, const FighterDef& def);
}  // namespace FighterBuilder
