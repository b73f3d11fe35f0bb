/*
 * Plays the arena level end to end at the level of its wiring: what the loaded scene contains, how
 * play and strokes set fighters moving, how falls reach the match, and what a restart leaves
 * behind. The tests act through the same button actions, events and collision calls the game uses,
 * then read the state through the scene. Each loads the scene and runs a frame before looking
 * anything up.
 */
#include <gtest/gtest.h>

#include "arena/Destroyer.h"
#include "core/physics/Collision.h"
#include "core/ui/UIButton.h"
#include "core/ui/UIText.h"
#include "fighters/AiCharacter.h"
#include "fighters/PlayerCharacter.h"
#include "match/UiManager.h"
#include "presentation/CameraController.h"
#include "sketching/UIDrawer.h"
#include "support/TestEngine.h"

namespace {

// Adds nothing to EngineTest; it gives these tests a suite name of their own.
class ArenaLevelTest : public EngineTest {};

TEST_F(ArenaLevelTest, LevelIsWiredAndPlaysThroughPlayAndStrokes) {
  scene().LoadNow(0);
  Frames(1);
  UiManager* ui = UiManager::singleton.In(scene()).Get();
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(scene().FindAll<AiCharacter>().size(), 5u);
  ASSERT_EQ(scene().FindAll<PlayerCharacter>().size(), 1u);
  EXPECT_TRUE(CameraController::camera.In(scene()));
  EXPECT_TRUE(UIDrawer::uiDrawer.In(scene()));
  EXPECT_EQ(scene().FindAll<Destroyer>().size(), 1u);
  EXPECT_FALSE(scene().Find("SaveButton")) << "editor only";
  EXPECT_FALSE(scene().Find("EndPanel"));

  // Press play through its button, as a tap would.
  SceneNode* play = scene().Find("PlayButton");
  ASSERT_NE(play, nullptr);
  play->GetComponent<UIButton>()->onClick();
  SimulateFor(0.6);
  for (auto* ai : scene().FindAll<AiCharacter>()) EXPECT_TRUE(ai->IsMoving());
  EXPECT_TRUE(UIDrawer::uiDrawer.In(scene())->Enabled());

  // A stroke arms the player and sets it walking.
  std::vector<Vec2> stroke;
  // Sixteen points in a sawtooth: x grows by 1 while y runs 0, 0.3, 0.6, 0.9 and starts over, so
  // point 5 is (5, 0.3).
  for (int i = 0; i < 16; ++i) stroke.emplace_back(float(i), 0.3f * float(i % 4));
  // Fired straight at the listeners, so neither the panel nor the pointer takes part.
  UIDrawer::onDrawFinish.In(scene()).Fire(stroke);
  EXPECT_TRUE(scene().FindFirst<PlayerCharacter>()->IsMoving());
  // No more input follows. Only the start of the rank text is checked afterwards, as the number
  // depends on how the fight went.
  SimulateFor(20.0);

  // The fight went on without anyone stopping it; rank and kills are shown.
  EXPECT_EQ(scene().Find("HUD")->FindChild("RankCard")->FindChild("Rank")->GetComponent<UIText>()->text.rfind("RANK ", 0),
            0u);
}

// The match controller hears the arena: coins that land pay, and the
// player's fall ends the game.
TEST_F(ArenaLevelTest, KillZoneFallsAndLandedCoinsReachTheMatch) {
  scene().LoadNow(0);
  Frames(1);
  UiManager* ui = UiManager::singleton.In(scene()).Get();
  Destroyer* zone = scene().FindFirst<Destroyer>();
  PlayerCharacter* player = scene().FindFirst<PlayerCharacter>();
  ASSERT_TRUE(ui && zone && player);
  AiCharacter* victim = scene().FindFirst<AiCharacter>();
  // The credit must be in place before the collision, which is what reports the kill.
  victim->lastHitter = player;
  Collision hit;
  hit.node = &victim->Node();
  zone->OnCollision(hit);
  // The coins pay when they land, so they need time to get there.
  SimulateFor(3.0);
  EXPECT_EQ(ui->Money(), 20);
  EXPECT_FALSE(scene().Find("EndPanel"));

  hit.node = &player->Node();
  zone->OnCollision(hit);
  // No frame runs in between: the end panel must exist as soon as the collision call returns.
  EXPECT_TRUE(scene().Find("EndPanel"));
}

TEST_F(ArenaLevelTest, RestartKeepsOneAnalyticsPairAndTheLevel) {
  scene().LoadNow(0);
  Frames(1);
  UiManager::singleton.In(scene())->Restart();
  Frames(2);
  // The second restart starts from a scene that was itself restarted, so leftovers that pile up
  // would show in the counts.
  UiManager::singleton.In(scene())->Restart();
  Frames(2);
  EXPECT_EQ(scene().FindAll<UiManager>().size(), 1u);
  EXPECT_EQ(scene().FindAll<PlayerCharacter>().size(), 1u);
  int analytics = 0;
  // Roots already being destroyed are passed over, since they can still be in the list.
  for (auto& r : scene().Roots()) analytics += (r->Name() == "Analytics" || r->Name() == "AppEvents") && !r->IsDestroying();
  EXPECT_EQ(analytics, 2);
}

}  // namespace
