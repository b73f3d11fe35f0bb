#pragma once
// Teaches the sketch panel. Before "GO!" the panel is switched off: its
// card is dimmed and a padlock with "PRESS PLAY" sits on it. Once it is
// drawable the hint over it ("DRAW YOUR ARMS") shows until the first
// stroke starts, and comes back after HintTimer::returnAfter seconds
// without a stroke; on the first levels an animated hand draws a stroke
// across the panel with it. When the panel goes (the end panel is up) the
// hint, padlock and hand go with it.
//
// The padlock and hand are root nodes of the screen layer, not children of
// the panel (the panel's children are its stroke). Make builds them and
// this component; the scene builds them after the panel and before the end
// panel, so they draw over the one and under the other. Runs in the
// late-frame hook, after the layout has placed the panel.

#include <utility>
#include <vector>

#include "core/math/Math.h"
#include "core/scene/Component.h"
#include "hud/HintTimer.h"

class Scene;
class UIDrawer;
class UIImage;
class UIText;

class SketchHint final : public Component {
  INKFIST_COMPONENT(SketchHint)
 public:
  Ref<UIDrawer> drawer;
  Ref<UIText> hint;
  Ref<SceneNode> lock;
  Ref<SceneNode> hand;
  Ref<SceneNode> trail;  // dots along the hand's stroke, in screen pixels
  // The hand shows while the stored level count is below this.
  int handLevels = 3;
  HintTimer timer;

  SketchHint() = default;
  SketchHint(const SketchHint& o)
      : Component(o), drawer(o.drawer), hint(o.hint), lock(o.lock), hand(o.hand), trail(o.trail), handLevels(o.handLevels),
        timer(o.timer) {}

  static SketchHint& Make(Scene& s, UIDrawer& drawer, UIText& hint);

  void OnStart() override;
  void OnLateFrame() override;
  void OnCloned(const CloneMap& map) override;

  // What shows this frame, for the scene's checks.
  bool Locked() const { return locked_; }
  bool HandShown() const { return handShown_; }

 private:
  // The panel's card, dimmed while locked.
  void DimCard(bool dim);
  // The hand's place along its stroke and its alpha over one demonstration.
  void PlaceHand(float alpha, const struct ScreenRect& panel, float u);
  void Fade(SceneNode& n, float alpha);

  Rgba cardColor_{1}, cardBottom_{0};
  Ref<UIImage> card_;
  bool handWanted_ = false;
  bool locked_ = true;
  bool handShown_ = false;
  bool dimmed_ = false;
  float handClock_ = 0;
  float hintAlpha_ = 1, hintOutline_ = 1;
  // The colours the images were built with, faded from.
  std::vector<std::pair<Ref<UIImage>, Rgba>> built_;
};
