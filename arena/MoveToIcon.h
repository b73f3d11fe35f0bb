#pragma once
// A flying coin: rests for a second, then flies to the money icon `Target`
// (a screen point) through the camera rig's camera, approaching
// `targetScale` on the way, and on arrival reports "coin landed" with its
// value. A coin with no icon or camera rig to fly to stays where it is and
// reports nothing.
//
// The scene sets `Target` and `onLanded` on the coin template; each coin of
// a burst is a copy and keeps both.

#include <functional>

#include "core/math/Math.h"
#include "core/routine/Routine.h"
#include "core/scene/Component.h"
#include "core/scene/SceneEvent.h"

class MoveToIcon final : public Component {
  INKFIST_COMPONENT(MoveToIcon)
 public:
  // What one coin is worth.
  static constexpr int kValue = 2;

  Vec3 targetScale{1};
  // The money icon, in screen coordinates.
  Ref<SceneNode> Target;
  // "Coin landed": runs once, on arrival, one physics step before the coin
  // is destroyed.
  std::function<void(int value)> onLanded;
  // Every coin of the scene that reached the icon, right after its
  // `onLanded`, for what is shown and heard.
  struct Landed;
  static const SceneEvent<Landed, int> onCoin;

  void OnStart() override;

 private:
  Routine move();
};
