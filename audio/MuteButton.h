#pragma once
// The speaker button of the heads-up display: a tap turns the game's sound
// off or on again and keeps the choice in the preferences
// (AudioSystem::kMutedKey), so the next launch starts the same way. The
// icon is drawn from plain images: a speaker with two sound waves, or
// with a cross over them while muted.
//
// Make() builds the icon under a UI node whose rectangle the scene has
// sized and placed (the icon fills it); the start hook shows the engine's
// current state and binds the tap.

#include "core/scene/Component.h"

class Scene;

class MuteButton final : public Component {
  INKFIST_COMPONENT(MuteButton)
 public:
  // Shown while the sound is on, and while it is off.
  Ref<SceneNode> waves;
  Ref<SceneNode> cross;

  // Draws the speaker under `node` and adds the button and this component.
  static MuteButton& Make(Scene& s, SceneNode& node);

  void OnStart() override;
  void OnCloned(const CloneMap& map) override;

  bool Muted() const { return muted_; }
  // The tap: switch, store, show.
  void Toggle();

 private:
  void Show();
  bool muted_ = false;
};
