#pragma once
// The base of every fighter in the arena (the player's and the computer's).
// It sits on the fighter's root node, beside the fighter's rigid body and
// body collider. The node is expected to hold: a first child that the
// movement routines spin; an animated body model with an Animator and a
// SkinnedMeshRenderer below the root; `arm1` and `arm2` below the root,
// with a node between the root and `arm1` that growth keeps at its world
// size (FighterBuilder makes all of these). The start hook checks them and
// names every missing part in one warning; the fighter then plays on
// without the missing part's behaviour.
//
// Lifetime: everything here runs on the main thread. The movement routine
// resumes after physics steps, the collision hook runs inside the physics
// step's contact delivery, and the search, cooldown and break-lock routines
// between frames. A target, hitter or arm node destroyed at any moment reads
// as none.

#include <memory>
#include <optional>
#include <vector>

#include "core/math/Math.h"
#include "core/routine/Routine.h"
#include "core/scene/Component.h"
#include "core/scene/SceneEvent.h"

class Animator;
class RigidBody;
class UIText;

class Character : public Component {
 public:
  // A stroke's points, shared with the arm build queue (which shifts them in
  // place so that the leftmost point lies at the origin).
  using Points = std::shared_ptr<std::vector<Vec2>>;

  // --- Scene-set fields -----------------------------------------------------
  Ref<UIText> nameText;
  Ref<SceneNode> arm1;  // left arm node; the arm mesh is built as its child
  Ref<SceneNode> arm2;  // right arm node
  Vec3 AreaCenter{0};
  // The opponent this fighter walks to; none at start.
  Ref<Character> target;
  float pushForce = 0;
  float moveSpeed = 0;
  // The kill popup template copied on a kill.
  Ref<SceneNode> plusOne;
  Rgba color{1, 1, 1, 1};
  // The fighter that pushed this one most recently.
  Ref<Character> lastHitter;

  // Moments other parts of the game show or play (sparks, sound, shake).
  // Both fire inside the physics step's contact delivery, after the game
  // has acted on them; a listener must not destroy either fighter there
  // (defer it). Presentation only: nothing the match decides listens.
  struct PushHit {
    Ref<Character> pusher;
    Ref<Character> pushed;
    Vec3 at{0};        // between the two fighters, at the pushed one's height
    float force = 0;   // the acceleration given (the pusher's pushForce)
  };
  struct Pushed;
  static const SceneEvent<Pushed, PushHit> onPushed;
  struct ArmBreak {
    Ref<Character> fighter;
    Vec3 at{0};  // the break point in world space
  };
  struct ArmBroken;
  static const SceneEvent<ArmBroken, ArmBreak> onArmBroken;

  Character() = default;
  Character(const Character& o);

  int killCount() const { return killCount_; }

  // Set-up: body colour, arm records, name label, opponent search.
  void OnStart() override;
  void OnCollision(const Collision& contact) override;
  void OnCloned(const CloneMap& map) override;

  // Obtains arms and starts the movement routine unless one runs already.
  virtual void StartPlaying();
  void StopMoving();
  // Throws `aic` away and upward, at most once per second per pusher, and
  // becomes its last hitter. None is ignored.
  void Push(Character* aic);
  // A kill: kill count, popup, bigger and heavier body, arms kept at their
  // world size and place.
  void Grow();
  // Cuts the arm whose node is `brokenArm` (any other node: the right arm)
  // at `breakPoint`, given in the arm mesh's local plane. Ignored while the
  // break lock runs and when the point is not finite.
  virtual void BreakArmOn(Vec2 breakPoint, SceneNode* brokenArm);

  // A new colour for the body model and for arms built from now on (the
  // arms the fighter has keep theirs). Looks only.
  void SetColor(Rgba c);

  // Read-only views for the scene and its checks.
  bool CanPush() const { return pushCool; }
  bool BreakLocked() const { return newArmProces.Running(); }
  bool IsMoving() const { return movement.Running(); }

 protected:
  // One arm: its node, its colour and the points it was last built from.
  class Arm {
   public:
    Arm(Ref<SceneNode> parent, Rgba color) : parent(std::move(parent)), _color(color) {}
    Ref<SceneNode> parent;
    // Asks the build queue for an arm from `points` under `parent`.
    void Build(Points points);
    // Keeps the plan up to the first point within reach of `breakPoint` and
    // drops the rest as a loose piece on the loose layer, destroyed 1.5 s later.
    void BreakArmOn(Vec2 breakPoint);
    const Points& Plan() const { return plan; }
    void SetColor(Rgba c) { _color = c; }

   private:
    Points plan;
    Rgba _color;
  };

  virtual void GetArms() = 0;
  // The walk toward the target, once per physics step.
  virtual Routine MoveTowardTarget();
  // A search found nobody.
  virtual void OnNullTarget() {}
  // True when any collider lies within 0.6 of the fighter's position.
  bool CheckGround() const;
  // Both arms take the shape of `poss` (the same array).
  void Make2Arms(Points poss);

  // The movement routine shared by both kinds: `claimTarget` makes the
  // target pursue this fighter back and stands the animation still when
  // the routine ends for a disabled component.
  Routine MovementLoop(bool claimTarget);
  // Turns the first child about its own up axis at 180 degrees per second.
  void Spin(float dt);
  void SetMoveSpeed(float v);

  RoutineHandle movement;
  std::optional<Arm> leftArm;
  std::optional<Arm> rightArm;
  Ref<Animator> animator;

 private:
  void CheckParts() const;
  Routine OpponentSearchCycle();
  void DetectClosestOpponent();
  Routine Cooldown();
  Routine NewArmCoolDown();

  bool pushCool = true;
  Ref<SceneNode> p1;
  int killCount_ = 0;
  RoutineHandle newArmProces;
};
