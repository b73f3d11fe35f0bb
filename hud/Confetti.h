#pragma once
// A burst of confetti when the player wins (UiManager's Won beat): little
// paper pieces of the screen layer that shoot up from below the card,
// flutter down and are removed once off the screen. The pieces are
// children of `container`, which the scene puts inside the end panel under
// its card, so they show only with the panel and never cover its text.
// Looks only: the pieces come from this component's own random source.

#include <vector>

#include "core/math/Math.h"
#include "core/platform/Random.h"
#include "core/scene/Component.h"
#include "core/scene/Subscription.h"

class Confetti final : public Component {
  INKFIST_COMPONENT(Confetti)
 public:
  Ref<SceneNode> container;
  int pieces = 90;

  Confetti() = default;
  Confetti(const Confetti& o) : Component(o), container(o.container), pieces(o.pieces) {}

  void OnStart() override;
  void OnFrame() override;
  void OnCloned(const CloneMap& map) override { map.Remap(container); }

  // Pieces still flying.
  size_t Flying() const { return flying_.size(); }
  // Throws a burst now (the Won beat calls it).
  void Burst();

 private:
  struct Piece {
    Ref<SceneNode> node;
    Vec2 velocity{0};  // pixels per second
    float spin = 0;    // degrees per second
    float angle = 0;
    float flutter = 0; // phase of the side-to-side sway
  };
  std::vector<Piece> flying_;
  Random rng_{0x70a57ull};
  Subscription beats_;
};
