#pragma once
// The look of a flying coin. It sits on a child of the coin between the
// coin's root and the meshes, and each late frame: undoes the root's uneven
// scale (the coin's flight blends a squashed scale), so the coin stays
// round at `size` times the root's width; keeps it from looming as it
// nears the camera (on screen it is never taller than `maxScreenShare` of
// the screen's height, and in its last few units before the camera it
// shrinks to a third of that, into the money icon); and turns its own
// first child about the up axis, each coin from its own starting angle
// (taken from where it was made, not from any random source), so a burst
// glints out of step.
//
// Looks only: the coin's body and flight stay exactly as they are (the
// child carries no body or collider).

#include "core/scene/Component.h"

class CoinSpin final : public Component {
  INKFIST_COMPONENT(CoinSpin)
 public:
  float degreesPerSecond = 540;
  float size = 1;
  float maxScreenShare = 1;

  CoinSpin() = default;
  CoinSpin(const CoinSpin& o)
      : Component(o), degreesPerSecond(o.degreesPerSecond), size(o.size), maxScreenShare(o.maxScreenShare) {}

  void OnStart() override;
  void OnLateFrame() override;

 private:
  float angle_ = 0;
};
