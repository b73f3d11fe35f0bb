/*
 * Shows how many Character components the scene holds and pulses a node when that number changes.
 * Count rescans the scene at the start and at each fall, and a new number rewinds popTime_.
 * OnLateFrame then runs popTime_ forward to kPopSeconds and rests there.
 */
#include "hud/FightersLeft.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "arena/Destroyer.h"
#include "core/engine/Engine.h"
#include "core/scene/Scene.h"
#include "core/ui/UIText.h"
#include "fighters/Character.h"

namespace {
constexpr float kPopSeconds = 0.3f;
}

std::string FightersLeft::Label(int left) { return std::to_string(left) + " LEFT"; }

void FightersLeft::OnCloned(const CloneMap& map) {
  map.Remap(text);
  map.Remap(pop);
}

void FightersLeft::OnStart() {
  Count(nullptr);
  // Has to follow Count, which rewinds popTime_ when the number leaves its initial 0.
  popTime_ = kPopSeconds;  // no pop for the first count
  Ref<FightersLeft> self(this);
  falls_ = Destroyer::onFall.In(GetScene()).Subscribe([self](const Destroyer::Fall& fall) {
    if (self) self->Count(fall.fighter.Get());
  });
}

void FightersLeft::Count(const Object* leaving) {
  int n = 0;
  for (Character* c : GetScene().FindAll<Character>())
    if (c != leaving) ++n;
  if (n != left_) popTime_ = 0;
  left_ = n;
  if (UIText* t = text.Get()) t->text = Label(n);
}

void FightersLeft::OnLateFrame() {
  if (popTime_ >= kPopSeconds) return;
  popTime_ = std::min(kPopSeconds, popTime_ + GetEngine().clock.frameDeltaTime);
  // Half a sine wave: scale 1 at the start, 1.25 at 0.15 seconds, 1 again at 0.3.
  if (SceneNode* p = pop.Get()) p->SetLocalScale(Vec3(1 + 0.25f * std::sin(math::kPi * popTime_ / kPopSeconds)));
}
