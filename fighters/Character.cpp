/*
 * Carries what both kinds of fighter share. Start-up fills the animator reference and the two arm
 * records, a search routine supplies a target when none is alive, and the movement loop walks
 * toward it once per physics step. A contact leads to Push, which throws the other fighter,
 * records the hitter and then fires an event. Strokes reach the arms through Make2Arms, and a
 * break splits the stored stroke and queues the kept part with the scene's MeshCreator. Until
 * start-up has run the arm records are empty, so building and breaking leave the arms alone.
 */
#include "fighters/Character.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "armbuild/Layers.h"
#include "armbuild/MeshCreator.h"
#include "core/engine/Engine.h"
#include "core/physics/Collider.h"
#include "core/physics/Collision.h"
#include "core/physics/PhysicsWorld.h"
#include "core/physics/RigidBody.h"
#include "core/platform/Log.h"
#include "core/platform/Random.h"
#include "core/render/MeshRenderer.h"
#include "core/scene/Scene.h"
#include "core/ui/UIText.h"
#include "fighters/AiCharacter.h"
#include "fighters/BodyModel.h"
#include "fighters/Animator.h"
#include "presentation/CameraController.h"

namespace {
// Upper-cases ASCII and the accented Latin letters of a UTF-8 name, so the
// label shows "ZOË" for "Zoë"; every other byte is kept.
std::string UpperName(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += static_cast<char>(std::toupper(c));
    } else if (c == 0xC3 && i + 1 < s.size()) {
      // U+00E0..U+00FE, except U+00F7, map to U+00C0..U+00DE.
      unsigned char d = static_cast<unsigned char>(s[i + 1]);
      // In UTF-8 these letters share the lead byte 0xC3 and differ from their capitals by 0x20 in
      // the second byte: "ë" is C3 AB, and AB less 20 gives 8B, which is "Ë". Leaving out B7 keeps
      // the division sign as it is.
      if (d >= 0xA0 && d <= 0xBE && d != 0xB7) d = static_cast<unsigned char>(d - 0x20);
      out += static_cast<char>(c);
      out += static_cast<char>(d);
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

MeshCreator* LiveBuilder(const Scene& scene) { return Alive(MeshCreator::meshCreator.In(scene)); }
constexpr float kReachSqr = 0.3f;
}  // namespace

const SceneEvent<Character::Pushed, Character::PushHit> Character::onPushed;
const SceneEvent<Character::ArmBroken, Character::ArmBreak> Character::onArmBroken;

Character::Character(const Character& o)
    : Component(o),
      nameText(o.nameText),
      arm1(o.arm1),
      arm2(o.arm2),
      AreaCenter(o.AreaCenter),
      target(o.target),
      pushForce(o.pushForce),
      moveSpeed(o.moveSpeed),
      plusOne(o.plusOne),
      color(o.color),
      lastHitter(o.lastHitter) {}
// A copy starts afresh: no routines, no arms, no kills, ready to push.

void Character::OnCloned(const CloneMap& map) {
  // The copy constructor takes the references as they are, so without this step the copy would go
  // on using the source fighter's label and arm nodes.
  map.Remap(nameText);
  map.Remap(arm1);
  map.Remap(arm2);
  map.Remap(target);
  map.Remap(lastHitter);
}

void Character::CheckParts() const {
  const SceneNode& root = Node();
  std::vector<std::string> missing;
  if (!root.GetComponent<RigidBody>()) missing.push_back("a rigid body on the root");
  if (!root.GetComponent<Collider>()) missing.push_back("a body collider on the root");
  if (root.ChildCount() == 0) missing.push_back("a first child to spin");
  if (const Animator* a = root.GetComponentInChildren<Animator>(); !a) {
    missing.push_back("an animated body model");
  } else if (!a->Node().GetComponentInChildren<SkinnedMeshRenderer>()) {
    missing.push_back("a skinned renderer in the body model");
  }
  const SceneNode* left = arm1.Get();
  const SceneNode* right = arm2.Get();
  // A parent that is the root itself is reported too: Grow rescales arm1's parent to cancel the
  // growth, and there it would undo the growth of the whole fighter.
  if (!left || !left->IsDescendantOf(root)) missing.push_back("arm1 below the root");
  else if (left->Parent() == &root) missing.push_back("a shoulder node between the root and arm1");
  if (!right || !right->IsDescendantOf(root)) missing.push_back("arm2 below the root");
  if (missing.empty()) return;
  std::string list;
  for (const std::string& m : missing) list += (list.empty() ? "" : ", ") + m;
  Log::Warning("Fighter " + root.Name() + " is missing " + list);
}

void Character::OnStart() {
  CheckParts();
  animator = Ref<Animator>(Node().GetComponentInChildren<Animator>());
  if (Animator* a = animator.Get()) {
    if (auto* body = a->Node().GetComponentInChildren<SkinnedMeshRenderer>()) body->MaterialInstance().color = color;
  }
  leftArm.emplace(arm1, color);
  rightArm.emplace(arm2, color);
  if (UIText* label = nameText.Get()) label->text = UpperName(Node().Name());
  StartRoutine(OpponentSearchCycle());
}

void Character::SetColor(Rgba c) {
  color = c;
  if (Animator* a = animator.Get()) BodyModel::SetColor(a->Node(), c);
  if (leftArm) leftArm->SetColor(c);
  if (rightArm) rightArm->SetColor(c);
}

Routine Character::OpponentSearchCycle() {
  while (Enabled()) {
    // Waits 0.5 to 1.5 seconds, drawn anew each round, so fighters started together spread their
    // searches out. A living target is kept even when another fighter has come closer.
    co_await Wait::Seconds(1.0f + GetEngine().platform.random.Range(-0.5f, 0.5f));
    if (!Alive(target)) DetectClosestOpponent();
  }
}

void Character::DetectClosestOpponent() {
  std::vector<AiCharacter*> candidates;
  const Vec3 here = Node().Position();
  if (PhysicsWorld* world = PhysicsWorld::Of(*this)) {
    for (Collider* c : world->OverlapSphere(here, 50.0f)) {
      if (!c || c->IsDestroying()) continue;
      // Only computer fighters are candidates, so this search does not find the player; the player
      // becomes a target when its own pursuit claims the fighter it follows.
      AiCharacter* ai = c->Node().GetComponent<AiCharacter>();
      if (!ai || ai == this) continue;
      if (std::find(candidates.begin(), candidates.end(), ai) == candidates.end()) candidates.push_back(ai);
    }
  }
  if (candidates.empty()) {
    target = nullptr;
    Log::Info("Couldnt find enemy");
    OnNullTarget();
    return;
  }
  auto sq = [&](AiCharacter* a) {
    Vec3 d = a->Node().Position() - here;
    return glm::dot(d, d);
  };
  std::sort(candidates.begin(), candidates.end(), [&](AiCharacter* a, AiCharacter* b) { return sq(a) < sq(b); });
  target = Ref<Character>(candidates.front());
}

void Character::StartPlaying() {
  GetArms();
  if (!movement.Running()) movement = StartRoutine(MoveTowardTarget());
}

void Character::StopMoving() {
  if (movement) {
    movement.Stop();
    movement = RoutineHandle();
  }
}

Routine Character::MoveTowardTarget() { return MovementLoop(false); }

void Character::Spin(float dt) {
  if (SceneNode* first = Node().Child(0)) first->RotateLocal(math::kUp, 180.0f * dt);
}

void Character::SetMoveSpeed(float v) {
  if (Animator* a = Alive(animator)) a->SetFloat(BodyModel::kWalkParameter, v);
}

Routine Character::MovementLoop(bool claimTarget) {
  auto stop = [&] {
    if (claimTarget) SetMoveSpeed(0);
    movement = RoutineHandle();
  };
  if (!Enabled()) {
    stop();
    co_return;
  }
  co_await Wait::PhysicsStep();
  for (;;) {
    const float dt = GetEngine().clock.fixedDeltaTime;
    Spin(dt);
    Character* t = Alive(target);
    if (t && CheckGround()) {
      // The claim holds while this fighter lives, because the other one's search replaces a target
      // only when it is gone.
      if (claimTarget && t->target.Get() != this) t->target = Ref<Character>(this);
      const Vec3 targetPos = t->Node().Position();
      // Aims one unit from the target on its centre side, so that the shove that follows points
      // outward. With the centre at the origin and the target at (4, 0, 0), c is (-1, 0, 0) and
      // the aim is (3, 0, 0).
      const Vec3 c = math::SafeNormalize(AreaCenter - targetPos);
      const Vec3 aim = targetPos + c;
      const Vec3 d = math::SafeNormalize(aim - Node().Position());
      Node().Translate(d * moveSpeed * dt);
      SetMoveSpeed(1);
      // Faces the target itself, not the aim point, and drops the height to keep the body upright.
      // The step time is the blend weight, so one step turns only a small part of the way.
      Vec3 f = targetPos - Node().Position();
      f.y = 0;
      // Facing straight up or down has no level heading: keep the current one.
      if (glm::dot(f, f) > 0)
        Node().SetRotation(math::Nlerp(Node().Rotation(), math::LookRotation(f, math::kUp), dt));
    } else {
      SetMoveSpeed(0);
    }
    if (!Enabled()) {
      stop();
      co_return;
    }
    co_await Wait::PhysicsStep();
  }
}

bool Character::CheckGround() const {
  PhysicsWorld* world = PhysicsWorld::Of(*this);
  // The radius has to stay below the gap between the root and the fighter's own box, 0.7 units in
  // FighterBuilder, or the fighter would count as its own ground.
  return world && world->AnyInSphere(Node().Position(), 0.6f);
}

void Character::Push(Character* aic) {
  if (!pushCool || !aic || aic->IsDestroying()) return;
  const Vec3 away = math::SafeNormalize(aic->Node().Position() - Node().Position());
  // At equal heights a push along x sums to (1, 1, 0), which normalises to about (0.71, 0.71, 0),
  // a throw at 45 degrees.
  const Vec3 d = math::SafeNormalize(away + math::kUp);
  StartRoutine(Cooldown());
  if (RigidBody* body = aic->Node().GetComponent<RigidBody>()) {
    body->AddAcceleration(d * pushForce);
  } else {
    Log::Warning("A fighter without a rigid body cannot be pushed: " + aic->Node().Name());
  }
  aic->lastHitter = Ref<Character>(this);
  const Vec3 mid = 0.5f * (Node().Position() + aic->Node().Position());
  onPushed.In(GetScene()).Fire(PushHit{Ref<Character>(this), Ref<Character>(aic),
                                       Vec3(mid.x, aic->Node().Position().y, mid.z), pushForce});
}

Routine Character::Cooldown() {
  pushCool = false;
  co_await Wait::Seconds(1.0f);
  pushCool = true;
}

void Character::OnCollision(const Collision& contact) {
  SceneNode* other = Alive(contact.node);
  if (!other) return;
  if (Character* ch = other->GetComponent<Character>(); ch && ch != this) Push(ch);
}

void Character::Grow() {
  ++killCount_;

  // A kill made while the earlier popup is still there relabels it instead of stacking a second
  // one on top.
  if (SceneNode* popup = Alive(p1)) {
    if (SceneNode* first = popup->Child(0))
      if (UIText* label = first->GetComponentInChildren<UIText>(true)) label->text = "+2";
  } else if (SceneNode* tpl = plusOne.Get()) {
    const Vec3 at = Node().Position() + Vec3(0, 3, 0) * Node().LossyScale().y;
    SceneNode& copy = GetScene().Instantiate(*tpl, at, math::Identity(), &Node());
    p1 = Ref<SceneNode>(&copy);
    if (CameraController* rig = Alive(CameraController::camera.In(GetScene()))) copy.LookAt(rig->Node().Position());
  }

  // The world size and place of the arms' parent have to be read before the root is resized below,
  // as the resize changes both.
  SceneNode* armNode = Alive(arm1);
  SceneNode* A = armNode ? armNode->Parent() : nullptr;
  const float s1 = A ? glm::length(A->LossyScale()) : 0.0f;
  const Vec3 P = A ? A->Position() : Vec3(0);

  const float x = Node().LocalScale().x;
  Node().SetLocalScale(Vec3(x + 0.25f));
  if (RigidBody* body = Node().GetComponent<RigidBody>()) {
    body->SetMass(body->Mass() + 1.0f);
  } else if (!Node().IsDestroying()) {  // a dying fighter's body is already gone
    Log::Warning("A fighter without a rigid body cannot gain mass: " + Node().Name());
  }

  if (A) {
    // Growing from 1 to 1.25 with the parent at scale 1, s1 is about 1.73 and s2 about 2.17, so
    // the local scale becomes 0.8 and the world scale 1.25 * 0.8 = 1 again. The position needs
    // restoring as well: shoulders 2 units above the root would otherwise rise to 2.5.
    const float s2 = glm::length(A->LossyScale());
    if (s2 > 0 && std::isfinite(s1 / s2)) A->SetLocalScale(A->LocalScale() * (s1 / s2));
    A->SetPosition(P);
  }
}

// --- Arms -------------------------------------------------------------------

void Character::Make2Arms(Points poss) {
  if (!poss || !leftArm || !rightArm) return;
  leftArm->Build(poss);
  rightArm->Build(poss);
}

void Character::BreakArmOn(Vec2 breakPoint, SceneNode* brokenArm) {
  if (!math::IsFinite(breakPoint)) return;
  if (newArmProces.Running()) return;
  // The lock is taken before the cut, so further hits in the next 0.1 seconds cannot shorten the
  // new plan again.
  newArmProces = StartRoutine(NewArmCoolDown());
  if (!leftArm || !rightArm) return;
  // Without the null test, a null brokenArm would match a left arm whose node is gone.
  Arm& arm = (brokenArm && brokenArm == leftArm->parent.Get()) ? *leftArm : *rightArm;
  arm.BreakArmOn(breakPoint);
  SceneNode* armNode = Alive(arm.parent);
  const Vec3 at = armNode ? armNode->TransformPoint(Vec3(breakPoint, 0)) : Node().Position();
  onArmBroken.In(GetScene()).Fire(ArmBreak{Ref<Character>(this), at});
}

Routine Character::NewArmCoolDown() {
  co_await Wait::Seconds(0.1f);
  newArmProces = RoutineHandle();
}

void Character::Arm::Build(Points points) {
  plan = points;
  SceneNode* node = Alive(parent);
  MeshCreator* builder = node ? LiveBuilder(node->GetScene()) : nullptr;
  if (!node || !builder || !points) return;
  builder->GetSplineArm(points, {Ref<SceneNode>(node)}, _color, true);
}

void Character::Arm::BreakArmOn(Vec2 breakPoint) {
  if (!plan || !math::IsFinite(breakPoint)) return;
  std::vector<Vec2> base, cut;
  // The point that comes within reach still belongs to the kept part. For points at x = 0, 1, 2,
  // 3, 4 and a break at 2.1, the squared distance is 1.21 at x = 1 and 0.01 at x = 2, so 0 to 2
  // stay and 3 and 4 are cut. With no point in reach the whole plan is kept and rebuilt.
  bool found = false;
  for (const Vec2& p : *plan) {
    if (!found) {
      base.push_back(p);
      Vec2 d = p - breakPoint;
      found = glm::dot(d, d) < kReachSqr;
    } else {
      cut.push_back(p);
    }
  }
  // The plan keeps the array the build queue shifts, so it always holds the
  // coordinates of the mesh that later hits are measured on.
  Build(std::make_shared<std::vector<Vec2>>(std::move(base)));

  // A single leftover point has no segment to draw, so it is dropped without a loose piece.
  if (cut.size() < 2) return;
  SceneNode* armNode = Alive(parent);
  MeshCreator* builder = armNode ? LiveBuilder(armNode->GetScene()) : nullptr;
  if (!armNode || !builder) return;
  Scene& scene = armNode->GetScene();
  SceneNode& loose = scene.CreateNode("LooseArm");
  loose.SetLayer(Layers::kLoose);
  // The queue shifts the cut points until the leftmost lies at the origin, so the node has to
  // carry the place of the break. Having no parent, it takes the arm's world rotation and scale as
  // its own.
  loose.SetPosition(armNode->TransformPoint(Vec3(breakPoint.x, breakPoint.y, 0)));
  loose.SetRotation(armNode->Rotation());
  loose.SetLocalScale(armNode->LossyScale());

  MeshCreator::Job job;
  job.parents = {Ref<SceneNode>(&loose)};
  job.points = std::make_shared<std::vector<Vec2>>(std::move(cut));
  job.color = _color;
  job.addscript = false;
  job.trigger = false;
  builder->Queue(std::move(job));
  scene.Destroy(loose, 1.5f);
}
