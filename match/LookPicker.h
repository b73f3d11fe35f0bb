#pragma once
// The title screen's wardrobe: a button showing the saved coins that opens
// a shelf of looks. Tapping a look wears it when owned, buys it when the
// saved coins cover its price, or says how many coins it needs. The look
// worn goes on the player's fighter at once. Button and shelf hide when the
// level's countdown starts (UiManager's Ready beat) and stay hidden for the
// level. The component sits on the button's node.
//
// The scene builds the row and hands its parts over; the picker keeps no
// state of its own beyond the preferences (Wardrobe).
//
// Lifetime: one per arena scene; it unsubscribes when it goes.

#include <vector>

#include "core/routine/Routine.h"
#include "core/scene/Component.h"
#include "core/scene/Subscription.h"

class PlayerCharacter;
class UIImage;
class UIText;

class LookPicker final : public Component {
  INKFIST_COMPONENT(LookPicker)
 public:
  // Scene-set: the saved coins' text, and per look of the catalogue (in
  // its order) the swatch and its price or name text.
  Ref<UIText> bankText;
  std::vector<Ref<UIImage>> swatches;
  std::vector<Ref<UIText>> prices;
  Ref<PlayerCharacter> player;
  // Shown and hidden by the button; none: the looks are always shown.
  Ref<SceneNode> shelf;

  void OnStart() override;
  void OnCloned(const CloneMap& map) override;

  // A tap on look `index`.
  void Pick(int index);
  // A tap on the button.
  void ToggleShelf();
  // Puts the look worn on the player's fighter and brings the texts up to
  // date.
  void Refresh();

 private:
  Routine SayNeed(int index, int coins);
  Subscription beats_;
  RoutineHandle saying_;
};
