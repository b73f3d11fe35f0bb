/*
 * Turns presses and releases of mouse button 0 into button clicks. Each query collects the scene's
 * elements afresh and scans them from the back, so the last one that catches the pointer wins.
 * Dispatch keeps the button found at the press in pressed_ across frames and asks ButtonAt again
 * at the release, and a click needs both to name the same button.
 */
#include "core/ui/UISystem.h"

#include <memory>

#include "core/engine/Engine.h"
#include "core/ui/UIButton.h"
#include "core/ui/UIImage.h"
#include "core/ui/UILayer.h"
#include "core/ui/UIText.h"

const SceneEvent<UIButton::Clicked, Ref<UIButton>> UIButton::onAnyClick;

namespace {

bool Catches(const UILayer::Element& e) {
  if (e.image && e.image->raycastTarget) return true;
  if (e.text && e.text->raycastTarget) return true;
  auto* b = e.node->GetComponent<UIButton>();
  return b && b->Enabled();
}

// The topmost pointer-catching element at p, or null.
const UILayer::Element* Topmost(const std::vector<UILayer::Element>& all, Vec2 p) {
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (Catches(*it) && UILayer::Hits(*it, p)) return &*it;
  return nullptr;
}

UIButton* ButtonOf(SceneNode* n) {
  // The nearest enabled button decides: if it is not interactable the result is null, and the
  // search does not go on to one further up.
  for (; n; n = n->Parent())
    if (auto* b = n->GetComponent<UIButton>(); b && b->Enabled()) return b->interactable ? b : nullptr;
  return nullptr;
}

SystemRegistration reg("ui", [](Engine& engine) {
  auto ui = std::make_shared<UISystem>(engine);
  engine.Keep(ui);
  engine.AddDispatcher(ui.get());
});

}  // namespace

UIButton* UISystem::ButtonAt(Vec2 p) const {
  auto all = UILayer::Collect(engine_.scene);
  const UILayer::Element* top = Topmost(all, p);
  return top ? ButtonOf(top->node) : nullptr;
}

bool UISystem::IsOverUI(Vec2 p) const {
  auto all = UILayer::Collect(engine_.scene);
  return Topmost(all, p) != nullptr;
}

void UISystem::Dispatch() {
  const Input& in = engine_.input;
  Vec2 p = in.PointerPosition();
  if (in.GetMouseButtonDown(0)) {
    if (UIButton* old = pressed_.Get()) old->pressed_ = false;
    pressed_ = ButtonAt(p);
    if (UIButton* b = pressed_.Get()) b->pressed_ = true;
  }
  // Read after the press above, so a press and release within one frame still make a click.
  UIButton* b = pressed_.Get();
  if (b && !b->IsActiveAndEnabled()) {  // switched off while held: the press is lost
    b->pressed_ = false;
    pressed_ = nullptr;
    return;
  }
  if (b && in.GetMouseButtonUp(0)) {
    b->pressed_ = false;
    pressed_ = nullptr;
    if (b->interactable && !b->IsDestroying() && ButtonAt(p) == b) {
      // Made before the action runs; b is not touched after it.
      Ref<UIButton> clicked(b);
      if (b->onClick) {
        auto action = b->onClick;  // the action may replace the button's own
        action();
      }
      UIButton::onAnyClick.In(engine_.scene).Fire(clicked);
    }
  }
}
