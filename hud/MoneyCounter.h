#pragma once
// The money counter as the player sees it: the number counts up to the
// match controller's total (TickingCounter) instead of jumping, and the
// money icon pops each time a coin lands in it (MoveToIcon::onCoin). It
// owns the counter's text while it lives, writing it in the late-frame
// hook, after the match controller has counted the coin. Looks only.

#include "core/scene/Component.h"
#include "core/scene/Subscription.h"
#include "hud/TickingCounter.h"

class UIText;
class UiManager;

class MoneyCounter final : public Component {
  INKFIST_COMPONENT(MoneyCounter)
 public:
  Ref<UiManager> match;
  Ref<UIText> text;
  // Scaled up for a moment at each coin (the icon, with the number on it).
  Ref<SceneNode> icon;
  TickingCounter counter;

  MoneyCounter() = default;
  MoneyCounter(const MoneyCounter& o) : Component(o), match(o.match), text(o.text), icon(o.icon), counter(o.counter) {}

  void OnStart() override;
  void OnLateFrame() override;
  void OnCloned(const CloneMap& map) override;

 private:
  float pop_ = 0;  // 1 at a landing, easing back to 0
  Subscription coins_;
};
