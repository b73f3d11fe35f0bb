#pragma once
// Calls its action when clicked or tapped: pressed and released over the
// node's UIRect. The user-interface dispatcher delivers clicks after the
// input sample, before the frame hooks.

#include <functional>

#include "core/scene/Component.h"
#include "core/scene/SceneEvent.h"

class UIButton final : public Component {
  INKFIST_COMPONENT(UIButton)
 public:
  std::function<void()> onClick;
  bool interactable = true;
  // The pointer went down on this button and has not been released yet.
  bool Pressed() const { return pressed_; }

  // Every click of a button of the scene, right after the button's action
  // ran, for what is heard (a tap sound). Fires for buttons without an
  // action too.
  struct Clicked;
  static const SceneEvent<Clicked, Ref<UIButton>> onAnyClick;

 private:
  friend class UISystem;
  bool pressed_ = false;
};
