/*
 * Turns push and fall events into at most one vibration each, chosen by the player's part in them.
 */
#include "effects/Rumble.h"

#include "arena/Destroyer.h"
#include "core/engine/Engine.h"
#include "fighters/Character.h"
#include "fighters/PlayerCharacter.h"

namespace {
// An empty reference casts to null and so counts as not the player.
bool IsPlayer(const Ref<Character>& c) { return dynamic_cast<const PlayerCharacter*>(c.Get()) != nullptr; }
}  // namespace

void Rumble::OnStart() {
  pushed_ = Character::onPushed.In(GetScene()).Subscribe([this](const Character::PushHit& h) {
    if (IsPlayer(h.pushed)) GetEngine().platform.Vibrate(hitPulse);
  });
  fell_ = Destroyer::onFall.In(GetScene()).Subscribe([this](const Destroyer::Fall& f) {
    // Tested first, so the player's own fall outranks a kill.
    if (IsPlayer(f.fighter)) {
      GetEngine().platform.Vibrate(fallPulse);
    } else if (IsPlayer(f.hitter)) {
      GetEngine().platform.Vibrate(killPulse);
    }
  });
}
