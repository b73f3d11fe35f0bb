/*
 * Turns a touch on the zone into a death. Both hooks take the same path: `Victim` finds the
 * fighter, `LiveHitter` picks who is credited, `onFall` fires, coins may burst, the hitter grows,
 * and the node is destroyed last. That order lets the listeners and the coin burst still read the
 * fighter's position. Once a node is being destroyed `Victim` refuses it, so one fall is not
 * handled twice.
 */
#include "arena/Destroyer.h"

#include "core/engine/Engine.h"
#include "core/physics/Collider.h"
#include "core/physics/Collision.h"
#include "core/physics/RigidBody.h"
#include "core/platform/Log.h"
#include "core/platform/Random.h"
#include "core/scene/Scene.h"
#include "fighters/AiCharacter.h"
#include "fighters/Character.h"
#include "fighters/PlayerCharacter.h"

const SceneEvent<Destroyer::Fell, Destroyer::Fall> Destroyer::onFall;

Character* Destroyer::Victim(SceneNode* node) {
  if (!node || node->IsDestroying()) return nullptr;
  return node->GetComponent<Character>();
}

Character* Destroyer::LiveHitter(const Character& victim) {
  return Alive(victim.lastHitter);
}

// Solid kill zone: only the player's last hit on a computer fighter pays
// coins, and every fall is reported.
void Destroyer::OnCollision(const Collision& contact) {
  Character* fighter = Victim(contact.node.Get());
  if (!fighter) return;
  Log::Info(fighter->ClassName());
  Ref<Character> hitter(LiveHitter(*fighter));
  // `fighter` is a raw pointer, so this reference is what tells whether the fighter survived a
  // listener; test it after a callback before using `fighter` again.
  Ref<Character> fallen(fighter);
  onFall.In(GetScene()).Fire(Fall{fallen, hitter, fighter->Node().Position()});
  if (!fallen) return;
  if (onFighterFell) onFighterFell(*fighter);
  // A listener that removed the fighter at once left nothing to finish.
  if (!fallen) return;
  // With no credited hitter the second cast yields null, so such a fall pays nothing.
  if (dynamic_cast<AiCharacter*>(fighter) && dynamic_cast<PlayerCharacter*>(hitter.Get()))
    Moneyplosion(fighter->Node().Position());
  if (hitter) hitter->Grow();
  GetScene().Destroy(fighter->Node());
}

// Trigger kill zone: every death pays coins, and nothing ends the game.
void Destroyer::OnTrigger(Collider& other) {
  Character* fighter = Victim(&other.Node());
  if (!fighter) return;
  Ref<Character> hitter(LiveHitter(*fighter));
  onFall.In(GetScene()).Fire(Fall{Ref<Character>(fighter), hitter, fighter->Node().Position()});
  Moneyplosion(fighter->Node().Position());
  if (hitter) hitter->Grow();
  GetScene().Destroy(fighter->Node());
}

void Destroyer::Moneyplosion(Vec3 pos) {
  if (!moneyPrefab) return;
  Random& rng = GetEngine().platform.random;
  for (int i = 0; i < 10; ++i) {
    SceneNode& coin = GetScene().Instantiate(*moneyPrefab, pos + RandomUpVector(rng, 5), math::Identity());
    if (auto* body = coin.GetComponent<RigidBody>()) body->SetVelocity(50.0f * RandomUpVector(rng, 1));
  }
}

Vec3 Destroyer::RandomUpVector(Random& r, float sideness) {
  float x = r.Range(-sideness, sideness);
  float y = r.Range(-sideness, sideness);
  // Normalising cancels the scale of `sideness`: draws of (3, 4) and (0.6, 0.8) both give (0.6,
  // 0.8, 0).
  return math::SafeNormalize(Vec3(x, y, 0));
}

void Destroyer::OnCloned(const CloneMap& map) { map.Remap(moneyPrefab); }
