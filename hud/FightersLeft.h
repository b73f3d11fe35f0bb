#pragma once
// The heads-up count of fighters still in the level ("5 LEFT"), the
// player's included. Counted in the start hook and again at every fall in a
// kill zone (Destroyer::onFall), leaving out the one falling; each change
// gives the counter a small pop.

#include "core/scene/Component.h"
#include "core/scene/Subscription.h"

class UIText;

class FightersLeft final : public Component {
  INKFIST_COMPONENT(FightersLeft)
 public:
  Ref<UIText> text;
  // Scaled up for a moment at each change (the counter's card, say).
  Ref<SceneNode> pop;

  FightersLeft() = default;
  FightersLeft(const FightersLeft& o) : Component(o), text(o.text), pop(o.pop) {}

  static std::string Label(int left);

  void OnStart() override;
  void OnLateFrame() override;
  void OnCloned(const CloneMap& map) override;

  int Left() const { return left_; }

 private:
  void Count(const Object* leaving);

  int left_ = 0;
  float popTime_ = 1;
  Subscription falls_;
};
