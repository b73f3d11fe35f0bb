/*
 * Feeds the match total to the ticking counter each late frame and writes the number it shows.
 * Coin landings only set pop_, which the same hook decays to scale the icon.
 */
#include "hud/MoneyCounter.h"

#include <algorithm>
#include <string>

#include "arena/MoveToIcon.h"
#include "core/engine/Engine.h"
#include "core/scene/Scene.h"
#include "core/ui/UIText.h"
#include "match/UiManager.h"

namespace {
constexpr float kPopSeconds = 0.22f;
constexpr float kPopScale = 0.3f;
}  // namespace

void MoneyCounter::OnCloned(const CloneMap& map) {
  map.Remap(match);
  map.Remap(text);
  map.Remap(icon);
}

void MoneyCounter::OnStart() {
  if (UiManager* m = match.Get()) counter.SetTotal(m->Money());
  counter.Snap();
  Ref<MoneyCounter> self(this);
  coins_ = MoveToIcon::onCoin.In(GetScene()).Subscribe([self](int) {
    // Set, not added, so coins landing close together restart the pop without stacking it.
    if (self) self->pop_ = 1;
  });
}

void MoneyCounter::OnLateFrame() {
  const float dt = GetEngine().clock.frameDeltaTime;
  if (UiManager* m = match.Get()) counter.SetTotal(m->Money());
  counter.Step(dt);
  if (UIText* t = text.Get()) {
    std::string shown = std::to_string(counter.Shown());
    if (t->text != shown) t->text = std::move(shown);
  }
  if (SceneNode* n = icon.Get()) {
    pop_ = std::max(0.0f, pop_ - dt / kPopSeconds);
    // Up fast, back softly.
    const float k = pop_ * pop_;
    // Halfway through, at 0.11 seconds, pop_ is 0.5 and k is 0.25, so the scale is already down
    // from 1.3 to 1.075.
    n->SetLocalScale(Vec3(1 + kPopScale * k));
  }
}
