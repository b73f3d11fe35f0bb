#pragma once
// Shows which fighter is the player's: a glowing ring on the ground around
// it and a chevron above its head that points down at it. The chevron is on
// the screen layer, so no fighter, arm or label ever hides it; it keeps
// about the same size on any phone. Both follow the fighter every late
// frame and go away when it dies or the level ends (UiManager's Won or
// Lost beat), so neither shows over the end card.
//
// Make builds the ring (a root node of its own, no collider) and the
// chevron (a root node of the screen layer: the scene builds it before the
// end panel so the card stays on top).

#include "core/scene/Component.h"
#include "core/scene/Subscription.h"

class Scene;

class PlayerMarker final : public Component {
  INKFIST_COMPONENT(PlayerMarker)
 public:
  // The player fighter's root node.
  Ref<SceneNode> target;
  // The ground ring and the chevron, moved and switched by this component.
  Ref<SceneNode> ring;
  Ref<SceneNode> chevron;
  // Height of the fighter's feet and of the chevron's tip above the root,
  // at the fighter's own scale.
  float footHeight = 0.7f;
  float headHeight = 4.5f;

  PlayerMarker() = default;
  PlayerMarker(const PlayerMarker& o)
      : Component(o), target(o.target), ring(o.ring), chevron(o.chevron), footHeight(o.footHeight),
        headHeight(o.headHeight) {}

  // The ring, the chevron and this component (on the chevron's node).
  static PlayerMarker& Make(Scene& s, SceneNode& target, float footHeight);

  void OnStart() override;
  void OnLateFrame() override;
  void OnCloned(const CloneMap& map) override;

  // Whether the marker shows this frame.
  bool Showing() const { return showing_; }

 private:
  void Show(bool on);

  bool ended_ = false;
  bool showing_ = false;
  float time_ = 0;
  Subscription beats_;
};
