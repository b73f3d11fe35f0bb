#pragma once
// The pointer dispatch of the user interface. Each frame, after the input
// sample and before the frame hooks, it finds the topmost element under the
// pointer that catches it (an image with raycastTarget, a label with
// raycastTarget, or any element carrying a button) and hands a press to the
// nearest interactable button on that element or above it. A button's
// action runs when the press is released over the same button, in the
// frame of the release. Works the same headless, so tests click by feeding
// input.

#include "core/engine/Systems.h"
#include "core/math/Math.h"
#include "core/scene/Object.h"

class Engine;
class UIButton;

class UISystem final : public InputDispatcher {
 public:
  explicit UISystem(Engine& engine) : engine_(engine) {}
  void Dispatch() override;

  // The button the topmost pointer-catching element at `screenPoint`
  // belongs to, or null when that element has none (or nothing is there).
  UIButton* ButtonAt(Vec2 screenPoint) const;
  // Whether any element catches the pointer at `screenPoint` (so the game
  // can keep a tap on a button from also reaching the world).
  bool IsOverUI(Vec2 screenPoint) const;

 private:
  Engine& engine_;
  Ref<UIButton> pressed_;
};
