/*
 * Decides when a brick-built arm breaks and what becomes of the pieces. Contact with another
 * hierarchy leads to Fall, which uses up strenght and then hangs the later siblings on this brick.
 * Roll frees the body and starts the timed destruction. The rolling flag, set on each loosened
 * brick, makes later contacts and hits do nothing.
 */
#include "arena/Brick.h"

#include "armbuild/Layers.h"
#include "core/physics/Collider.h"
#include "core/physics/RigidBody.h"
#include "core/scene/Scene.h"
#include "fighters/Character.h"

namespace {

void MakeSolid(SceneNode& n) {
  if (auto* c = n.GetComponent<Collider>()) c->SetTrigger(false);
}

}  // namespace

void Brick::OnTrigger(Collider& other) {
  SceneNode& otherNode = other.Node();
  if (&otherNode.Root() == &Node().Root() || rolling) return;

  if (Brick* touched = otherNode.GetComponent<Brick>()) {
    if (touched->rolling) return;
    touched->Fall();
    Fall();
    return;
  }

  Character* fighter = Node().Root().GetComponent<Character>();
  Character* touched = otherNode.GetComponent<Character>();
  if (!touched || touched == fighter) return;
  if (fighter) fighter->Push(touched);
  Fall();
}

void Brick::Fall() {
  if (rolling) return;
  // With strenght 2 the first hit leaves 1 and returns, and the second reaches 0 and goes on. A
  // fresh brick goes from 0 to -1 at once.
  --strenght;
  if (strenght > 0) return;

  if (SceneNode* parent = Node().Parent()) {
    const size_t self = Node().SiblingIndex();
    // Collected first, because SetParent takes pieces out of the parent's child list and would
    // shift the indices mid-loop.
    std::vector<SceneNode*> branch;
    for (size_t i = self + 1; i < parent->ChildCount(); ++i) branch.push_back(parent->Child(i));
    for (SceneNode* piece : branch) {
      // The branch rides on this brick's body: its own bodies go.
      for (RigidBody* body : piece->GetComponents<RigidBody>()) GetScene().Destroy(body);
      if (Brick* b = piece->GetComponent<Brick>()) b->rolling = true;
      piece->SetParent(&Node(), true);
      piece->SetLayer(Layers::kLoose);
      MakeSolid(*piece);
    }
  }
  rolling = true;
  Roll();
}

void Brick::Roll() {
  rolling = true;
  if (auto* body = GetComponent<RigidBody>()) {
    body->SetKinematic(false);
    body->SetConstraints(FreezeNone);
  }
  Node().SetParent(nullptr, true);
  Node().SetLayer(Layers::kLoose);
  MakeSolid(Node());
  StartRoutine(ShrinkToZero(kShrinkTime));
}

Routine Brick::ShrinkToZero(float shrinkTime) {
  co_await Wait::Seconds(shrinkTime);
  GetScene().Destroy(&Node());
}

void Brick::DestroyBranch() {
  if (SceneNode* parent = Node().Parent()) {
    const float x = Node().LocalPosition().x;
    // The strict comparison keeps this brick out of the loop, so it goes last.
    for (SceneNode* sibling : parent->Children())
      if (sibling->LocalPosition().x > x) GetScene().Destroy(sibling);
  }
  GetScene().Destroy(&Node());
}
