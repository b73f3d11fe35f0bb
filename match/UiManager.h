#pragma once
// Runs one level from scene load to the end panel: the level number, the
// play button and its countdown, the ranking four times a second, win and
// game over, the money counter and the restart.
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

  void OnStart() override;
  void OnCloned(const CloneMap& map) override;

  // The play button: countdown, level start reported, button hidden.
  void StartGame();
  // Reloads scene 0.
  void Restart();
  // The player fell: end panel, nothing else (no event, level kept).
  void GameOver();
  // The arena's "fighter fell": game over when it is the player fighter.
  void FighterFell(Character& fighter);
  // The player is the last fighter: end panel, completion events, level + 1.
  void Win();
  // The arena's "coin landed": a coin of `quantity` reached the money
  // counter.
  void AddMoney(int quantity);

  int Money() const { return money; }
  int FinalRank() const { return finalRank; }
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
  void ShowEndPanel();

  Ref<UIText> finalKillTxt;
  Ref<UIText> finalRankTxt;
  std::vector<Ref<Character>> chars;
  int finalRank = 0;
  int money = 0;
  int lastPlayerKills_ = 0;
  Subscription sketches_;  // the panel's finish event, while this controller lives
};
