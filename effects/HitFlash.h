#pragma once
// A short bright flash on a fighter that has just been pushed: every part
// of its body model turns toward white and unlit for `duration` seconds,
// then takes back exactly the colour it had before.
//
// A second hit during the flash only lengthens it (the colour saved is the
// one before the first hit). A part whose colour the game changed during
// the flash keeps the game's colour. The flash ends at once, restoring the
// colour, when the fighter falls into a kill zone and when this component
// goes; a fighter destroyed meanwhile simply drops out. Presentation only:
// nothing the game decides reads a material's colour.

#include <vector>

#include "core/math/Math.h"
#include "core/scene/Component.h"
#include "core/scene/Subscription.h"

class Character;
class MeshRenderer;

class HitFlash final : public Component {
  INKFIST_COMPONENT(HitFlash)
 public:
  float duration = 0.1f;
  float whiteness = 0.65f;  // 0 keeps the colour, 1 is plain white

  HitFlash() = default;
  HitFlash(const HitFlash& o) : Component(o), duration(o.duration), whiteness(o.whiteness) {}

  void OnStart() override;
  void OnFrame() override;
  void OnDestroy() override;

  // Starts the fighter's flash, or lengthens the one it has.
  void Flash(Character& fighter);
  // Ends the fighter's flash now (nothing when it has none).
  void End(const Character& fighter);
  bool Flashing(const Character& fighter) const;

 private:
  struct Part {
    Ref<MeshRenderer> renderer;
    Rgba color{1};
    bool unlit = false;
    Rgba shown{1};  // what the flash wrote
  };
  struct Lit {
    Ref<Character> fighter;
    std::vector<Part> parts;
    float left = 0;
  };
  static void Restore(Lit& lit);

  std::vector<Lit> lit_;
  Subscription pushed_, fell_;
};
