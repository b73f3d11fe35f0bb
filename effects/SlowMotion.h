#pragma once
// A beat of slow motion when the player's shove sends a fighter into a
// kill zone: game time runs at `scale` of real time for `hold` real
// seconds, then eases back to full speed over `easeOut`.
//
// It only sets the engine clock's time scale, which the live window's loop
// reads to pace game time against the wall clock (Engine::RunPacedFrame):
// the fixed step stays as it is, there are just fewer of them per real
// second, so the simulation plays exactly as it would at full speed. Runs
// with a fixed frame time never read the scale, and in headless runs this
// does nothing at all. The scale is back at 1 when the beat ends and when
// this component goes.

#include "core/scene/Component.h"
#include "core/scene/Subscription.h"

class SlowMotion final : public Component {
  INKFIST_COMPONENT(SlowMotion)
 public:
  float scale = 0.3f;
  float hold = 0.3f;     // real seconds at `scale`
  float easeOut = 0.25f; // real seconds back to full speed

  SlowMotion() = default;
  SlowMotion(const SlowMotion& o) : Component(o), scale(o.scale), hold(o.hold), easeOut(o.easeOut) {}

  void OnStart() override;
  void OnFrame() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Starts the beat (again from its start when one is running).
  void Begin();
  bool Active() const { return active_; }

 private:
  void Finish();

  bool active_ = false;
  float elapsed_ = 0;
  Subscription fell_;
};
