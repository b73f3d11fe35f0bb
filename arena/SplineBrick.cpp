#include "arena/SplineBrick.h"

#include "armbuild/Layers.h"
#include "core/physics/Collider.h"
#include "core/physics/Collision.h"
#include "fighters/Character.h"

void SplineBrick::OnTrigger(Collider& other) {
  if (other.IsDestroying() || IsDestroying()) return;
  SceneNode& ownRoot = Node().Root();
  SceneNode& otherRoot = other.Node().Root();
  if (&otherRoot == &ownRoot) return;
  if (otherRoot.Layer() == Layers::kLoose) return;
  Ref<Character> fighter(Alive(ownRoot.GetComponent<Character>()));
  if (!fighter) return;

  if (Character* touched = Alive(other.Node().GetComponent<Character>())) fighter->Push(touched);

  // The push may not destroy anything, but stay on the safe side.
  if (!Alive(fighter.Get()) || other.IsDestroying()) return;
  // Under the break lock the request is dropped unread (the computer
  // fighter still restarts its arm cycle), so the point is only worked out
  // for a break that will happen: most touches in a crowd come while the
  // lock runs.
  Vec2 breakPoint(0);
  if (!fighter->BreakLocked()) {
    const Vec3 closest = other.ClosestPoint(Node().Position());
    const Vec3 local = Node().InverseTransformPoint(closest);
    breakPoint = Vec2(local.x, local.y);
  }
  fighter->BreakArmOn(breakPoint, Node().Parent());
}

void SplineBrick::OnCollision(const Collision& contact) {
  if (IsDestroying()) return;
  SceneNode* otherNode = contact.node.Get();
  if (!Alive(otherNode)) return;
  SplineBrick* otherArm = Alive(otherNode->GetComponentInParent<SplineBrick>());
  if (!otherArm) return;
  SceneNode& ownRoot = Node().Root();
  if (&otherArm->Node().Root() == &ownRoot) return;
  Ref<Character> fighter(Alive(ownRoot.GetComponent<Character>()));
  if (!fighter) return;
  // The owner of the other arm, looked up before the break so that it is
  // the one touched even if the break rearranges nodes.
  Ref<Character> owner(Alive(otherNode->Root().GetComponent<Character>()));

  if (!contact.contacts.empty()) {
    const Vec3 local = Node().InverseTransformPoint(contact.contacts.front().point);
    fighter->BreakArmOn(Vec2(local.x, local.y), Node().Parent());
  }
  if (Character* f = Alive(fighter.Get()))
    if (Character* o = Alive(owner.Get())) f->Push(o);
}
