#pragma once
// Runs one level from scene load to the end panel: the level number, the
// play button and its countdown, the ranking four times a second, win and
// game over, the money counter and the restart. At the end panel the money
// the level shows is added to the saved coins (Wardrobe), coins landing
// later as they land.
//
// The level ends once: the first of Win and GameOver shows the end panel
// and settles its title, button and lines; whatever comes after (the
// winner falling off later) changes nothing.
//
// Lifetime: one per scene, published in its scene's `singleton` slot by the
// start hook; it dies with its scene (Restart reloads scene 0, replacing it).

#include <vector>

#include "core/routine/Routine.h"
#include "core/scene/Component.h"
#include "core/scene/SceneEvent.h"
#include "core/scene/SceneInstance.h"
#include "core/scene/Subscription.h"

class Platform;
class UIText;
class UIDrawer;
class Character;
class PlayerCharacter;

class UiManager final : public Component {
  INKFIST_COMPONENT(UiManager)
 public:
  // Heads-up display. NoteText is the money counter; its parent node is
  // the money icon the coins fly to.
  Ref<UIText> KillText;
  Ref<UIText> RankText;
  Ref<UIText> NoteText;
  Ref<UIText> CountdownText;
  Ref<UIText> levelText;
  Ref<UIDrawer> drawPanel;
  // Hidden at start unless the game runs in the editor.
  Ref<SceneNode> saveButon;
  Ref<SceneNode> playButton;
  // The end panel, shown at win and at game over.
  Ref<SceneNode> GameOverPanel;
  Ref<PlayerCharacter> player;

  // The instance of a scene (`singleton.In(scene)`); set in the start hook.
  static const SceneInstance<UiManager> singleton;

  // The beats of a level, in the order they happen, for what is shown and
  // heard: each fires after the controller has acted on it (the end panel
  // is up when Won or Lost fires).
  enum class Beat { Ready, Go, Won, Lost };
  struct Beats;
  static const SceneEvent<Beats, Beat> onBeat;

  // The kills and rank lines of the end panel (scene-set).
  void SetFinalTexts(Ref<UIText> kills, Ref<UIText> rank) {
    finalKillTxt = kills;
    finalRankTxt = rank;
  }
  // The end panel's title and its button's label (scene-set): a win reads
  // kWonTitle and kWonButton, a loss kLostTitle and kLostButton. The button
  // reloads the level either way (a win has already moved the level on).
  void SetEndTexts(Ref<UIText> title, Ref<UIText> button) {
    endTitleTxt = title;
    endButtonTxt = button;
  }
  static constexpr const char* kWonTitle = "VICTORY!";
  static constexpr const char* kWonButton = "NEXT";
  static constexpr const char* kLostTitle = "KNOCKED OUT";
  static constexpr const char* kLostButton = "RETRY";

  void OnStart() override;
  void OnCloned(const CloneMap& map) override;

  // The play button: countdown, level start reported, button hidden.
  void StartGame();
  // Reloads scene 0.
  void Restart();
  // The player fell: end panel, nothing else (no event, level kept). The
  // rank shown is the player's place: the fighters still standing besides
  // the player, plus one.
  void GameOver();
  // The arena's "fighter fell": game over when it is the player fighter.
  void FighterFell(Character& fighter);
  // The player is the last fighter: end panel, completion events, level + 1.
  void Win();
  // The arena's "coin landed": a coin of `quantity` reached the money
  // counter.
  void AddMoney(int quantity);

  int Money() const { return money; }
  // The latest ranking by kills while the level runs; once it has ended,
  // the rank the end panel shows.
  int FinalRank() const { return finalRank; }
  // The end panel is up (won or lost).
  bool Ended() const { return ended_; }
  // The number of levels won stored in `platform`'s preferences (0 when
  // absent or unreadable).
  static int Level(Platform& platform);
  // Stores `levelsWon` (clamped to 0 or more) as that number: the next
  // level loaded is the one after it.
  static void SetLevel(Platform& platform, int levelsWon);

 private:
  void UiDrawerHook(std::vector<Vec2> p);
  int FindRank();
  Routine RankUpdate();
  Routine countdown(Ref<UIText> t);
  // The player's kills; once the player fighter is gone, the last count it
  // had.
  int PlayerKills();
  // The end panel's steps shared by Win and GameOver.
  void ShowEndPanel(bool won);
  // The fighters on their feet other than the player, plus one.
  int PlayerPlace() const;

  Ref<UIText> finalKillTxt;
  Ref<UIText> finalRankTxt;
  Ref<UIText> endTitleTxt;
  Ref<UIText> endButtonTxt;
  std::vector<Ref<Character>> chars;
  int finalRank = 0;
  int money = 0;
  int lastPlayerKills_ = 0;
  bool ended_ = false;
  Subscription sketches_;  // the panel's finish event, while this controller lives
};
