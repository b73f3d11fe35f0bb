#pragma once
// The kill zone below the arena. A fighter that reaches it dies there: its
// last hitter is credited and grows, and coins may burst out. A fall on a
// solid kill zone is reported through `onFighterFell`, for whoever runs the
// match (the player's fall ends the game). Whether the zone's collider is
// solid or a trigger is the scene's choice; the two hooks differ (see
// Destroyer.cpp). Anything without a fighter on the touching collider's own
// node (loose pieces, coins, scenery) is left alone.

#include <functional>

#include "core/math/Math.h"
#include "core/scene/Component.h"
#include "core/scene/SceneEvent.h"

class Character;
class Random;

class Destroyer final : public Component {
  INKFIST_COMPONENT(Destroyer)
 public:
  // The coin template: a node with a rigid body. Ten copies per burst.
  Ref<SceneNode> moneyPrefab;
  // "Fighter fell": a fighter reached the solid kill zone. Runs inside the
  // collision hook, before the fighter's coins, its hitter's growth and its
  // destruction (which this zone does whatever the listener does). Set by
  // the scene; a copy of the zone keeps it.
  std::function<void(Character& fighter)> onFighterFell;

  // Every death in a kill zone of the scene, solid or trigger, for what is
  // shown and heard. Fires inside the hook, before `onFighterFell` and
  // before the fighter is destroyed; `hitter` is the credited fighter (none
  // when nobody is). Listeners must not destroy anything there.
  struct Fall {
    Ref<Character> fighter;
    Ref<Character> hitter;
    Vec3 at{0};
  };
  struct Fell;
  static const SceneEvent<Fell, Fall> onFall;

  void OnCollision(const Collision& contact) override;
  void OnTrigger(Collider& other) override;
  void OnCloned(const CloneMap& map) override;

  // (x, y, 0) with x and y drawn from `r`, uniform in [-sideness, sideness],
  // scaled to unit length; the zero vector when both draws are zero.
  static Vec3 RandomUpVector(Random& r, float sideness);

 private:
  // Ten coins, one after the other, each one unit from `pos` and flying off
  // at speed 50 in a direction of its own.
  void Moneyplosion(Vec3 pos);
  // The fighter on `node`, unless there is none or it is already dying (a
  // second contact of the same fall in the same step).
  static Character* Victim(SceneNode* node);
  // The victim's last hitter, unless there is none or it is dying itself
  // (it fell earlier in the same physics step): a dead fighter is not
  // credited and pays no coins.
  static Character* LiveHitter(const Character& victim);
};
