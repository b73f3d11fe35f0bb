/*
 * Lets the player wear or buy a look and keeps the screen in step with the preferences. Pick and
 * Refresh each open a Wardrobe over those preferences, and Refresh copies its state to the coins,
 * swatches, labels and fighter. The scene's parts should be set before OnStart, which does the
 * first Refresh; the Ready beat later hides shelf and button.
 */
#include "match/LookPicker.h"

#include <string>

#include "core/engine/Engine.h"
#include "core/scene/Scene.h"
#include "core/ui/UIImage.h"
#include "core/ui/UIText.h"
#include "fighters/BodyModel.h"
#include "fighters/PlayerCharacter.h"
#include "match/UiManager.h"
#include "match/Wardrobe.h"

void LookPicker::OnStart() {
  Refresh();
  beats_ = UiManager::onBeat.In(GetScene()).Subscribe([this](UiManager::Beat beat) {
    if (beat != UiManager::Beat::Ready) return;
    if (SceneNode* n = shelf.Get()) n->SetActive(false);
    Node().SetActive(false);
  });
}

void LookPicker::OnCloned(const CloneMap& map) {
  map.Remap(bankText);
  map.Remap(player);
  map.Remap(shelf);
  for (auto& s : swatches) map.Remap(s);
  for (auto& p : prices) map.Remap(p);
}

void LookPicker::Pick(int index) {
  Wardrobe wardrobe(GetEngine().platform.prefs);
  if (wardrobe.Choose(index) == Wardrobe::Choice::TooDear) {
    // The earlier message ends in a Refresh, which would wipe this one before its 1.2 seconds are
    // up.
    saying_.Stop();
    saying_ = StartRoutine(SayNeed(index, Wardrobe::Catalogue()[size_t(index)].price - wardrobe.Bank()));
    return;
  }
  Refresh();
}

void LookPicker::ToggleShelf() {
  if (SceneNode* n = shelf.Get()) n->SetActive(!n->ActiveSelf());
}

void LookPicker::Refresh() {
  Wardrobe wardrobe(GetEngine().platform.prefs);
  const auto looks = Wardrobe::Catalogue();
  const int worn = wardrobe.Worn();
  if (UIText* t = bankText.Get()) t->text = std::to_string(wardrobe.Bank());
  // The catalogue sets the count; a swatch or price list shorter than it just leaves the remaining
  // looks undrawn.
  for (size_t i = 0; i < looks.size(); ++i) {
    if (i < swatches.size())
      if (UIImage* img = swatches[i].Get()) {
        img->color = looks[i].color;
        img->borderWidth = int(i) == worn ? 12 : 5;
        img->borderColor = int(i) == worn ? Rgba(1, 1, 1, 1) : Rgba(0.10f, 0.12f, 0.25f, 0.6f);
      }
    if (i < prices.size())
      if (UIText* t = prices[i].Get())
        t->text = wardrobe.Owns(int(i)) ? std::string(looks[i].name) : std::to_string(looks[i].price);
  }
  if (PlayerCharacter* p = player.Get()) {
    p->SetColor(looks[size_t(worn)].color);
    if (SceneNode* body = p->Node().FindChild("Body")) BodyModel::WearHat(*body, looks[size_t(worn)].hat);
  }
}

Routine LookPicker::SayNeed(int index, int coins) {
  UIText* t = size_t(index) < prices.size() ? prices[size_t(index)].Get() : nullptr;
  if (!t) co_return;
  Ref<UIText> text(t);
  text->text = "NEED " + std::to_string(coins);
  co_await Wait::Seconds(1.2f);
  // Rewrites every label from the preferences, so the message gives way to the price, or to the
  // name if the look has been bought meanwhile.
  Refresh();
}
