#pragma once
// Turns a coin's look about its node's up axis, each coin from its own
// starting angle (taken from where it was made, not from any random
// source), so a burst glints out of step. Put it on a child of the coin
// that holds only meshes: the coin's body and flight stay untouched.

#include "core/scene/Component.h"

class CoinSpin final : public Component {
  INKFIST_COMPONENT(CoinSpin)
 public:
  float degreesPerSecond = 540;

  CoinSpin() = default;
  CoinSpin(const CoinSpin& o) : Component(o), degreesPerSecond(o.degreesPerSecond) {}

  void OnStart() override;
  void OnFrame() override;

 private:
  float angle_ = 0;
};
