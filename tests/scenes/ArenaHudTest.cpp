/*
 * Loads the arena level and checks what its HUD shows as fighters fall, the match ends, strokes
 * are drawn and coins arrive. LoadLevel comes first in each test, because it fills the pointers
 * that the other helpers and checks use. Falls are staged by handing the kill zone a made-up
 * collision, so no physics has to push anyone off. Frames or simulated time then let the HUD catch
 * up before it is read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arena/Destroyer.h"
#include "core/input/Input.h"
#include "core/physics/Collision.h"
#include "core/render/Camera.h"
#include "core/scene/Scene.h"
#include "core/ui/UIButton.h"
#include "core/ui/UIRect.h"
#include "core/ui/UIText.h"
#include "fighters/AiCharacter.h"
#include "fighters/PlayerCharacter.h"
#include "hud/Confetti.h"
#include "hud/PlayerMarker.h"
#include "hud/SketchHint.h"
#include "match/UiManager.h"
#include "sketching/UIDrawer.h"
#include "support/TestEngine.h"

namespace {

// The arena level as a player sees it: the player's marker, the count of
// fighters left, the end card and what it keeps hidden, the sketch panel's
// lessons and the money counter.
class ArenaHudTest : public EngineTest {
 protected:
  // The level number is stored before the scene loads so that the load can pick it up. A later
  // call replaces the scene, so pointers and references taken from the earlier one must be fetched
  // again. A failed ASSERT leaves only this helper, not the test that called it.
  void LoadLevel(int storedLevel = 0) {
    engine->platform.prefs.SetInt("level", storedLevel);
    scene().LoadNow(0);
    Frames(1);
    ui = UiManager::singleton.In(scene()).Get();
    zone = scene().FindFirst<Destroyer>();
    player = scene().FindFirst<PlayerCharacter>();
    marker = scene().FindFirst<PlayerMarker>();
    hint = scene().FindFirst<SketchHint>();
    ASSERT_TRUE(ui && zone && player && marker && hint);
  }
  // Drops `who` into the kill zone, credited to `hitter`.
  void Fall(Character& who, Character* hitter = nullptr) {
    // Set on every fall, so a null hitter also clears credit left from an earlier hit.
    who.lastHitter = hitter;
    Collision hit;
    hit.node = &who.Node();
    zone->OnCollision(hit);
  }
  UIText& Text(const char* name) {
    SceneNode* n = scene().Find(name);
    EXPECT_NE(n, nullptr) << name;
    return *n->GetComponent<UIText>();
  }
  // A node that does not exist counts as inactive, so a false result does not tell "hidden" from
  // "never created".
  bool Active(const char* name) {
    SceneNode* n = scene().Find(name);
    return n && n->ActiveInHierarchy();
  }
  // Runs the button's action directly, without pointer input or a hit test. The 0.6 seconds then
  // carry the match past the point where the sketch panel unlocks.
  void PressPlay() {
    scene().Find("PlayButton")->GetComponent<UIButton>()->onClick();
    SimulateFor(0.6);
  }

  UiManager* ui = nullptr;
  Destroyer* zone = nullptr;
  PlayerCharacter* player = nullptr;
  PlayerMarker* marker = nullptr;
  SketchHint* hint = nullptr;
};

TEST_F(ArenaHudTest, MarkerFollowsThePlayerAndTheEndCardHidesTheArena) {
  LoadLevel();
  Frames(1);
  EXPECT_TRUE(marker->Showing());
  EXPECT_TRUE(Active("PlayerRing"));
  // The chevron sits just above the player's head on screen.
  const Camera* cam = Camera::Main(scene());
  // The chevron is placed in screen pixels, so the player's world position is projected before
  // comparing; the ring further down lies in the world and is compared directly.
  const Vec3 feet = cam->WorldToScreenPoint(player->Node().Position());
  const Vec3 tip = scene().Find("PlayerMarker")->Position();
  EXPECT_NEAR(tip.x, feet.x, 2);
  EXPECT_GT(tip.y, feet.y);
  const Vec3 ring = scene().Find("PlayerRing")->Position();
  EXPECT_NEAR(ring.x, player->Node().Position().x, 1e-3);
  EXPECT_NEAR(ring.z, player->Node().Position().z, 1e-3);
  // Five AI fighters and the player.
  EXPECT_EQ(Text("FightersLeft").text, "6 LEFT");

  std::vector<AiCharacter*> ais = scene().FindAll<AiCharacter>();
  Fall(*ais[0]);
  // Read before any frame runs, so the count has to change within the collision call.
  EXPECT_EQ(Text("FightersLeft").text, "5 LEFT") << "counted at the fall itself";
  Frames(1);
  Fall(*ais[1]);
  Frames(1);
  // Without a popup on show, the check that "KillPopup" is hidden would prove nothing.
  player->Grow();  // a kill popup over the player
  Frames(1);
  Fall(*player);
  Frames(1);
  EXPECT_EQ(Text("FightersLeft").text, "3 LEFT");
  EXPECT_EQ(Text("Title").text, "KNOCKED OUT");
  // Two AI fighters fell before the player: 6 - 3 = 3 remain, which makes the player fourth.
  EXPECT_EQ(Text("FinalRank").text, "RANK\n4") << "three still standing";
  EXPECT_FALSE(marker->Showing());
  EXPECT_FALSE(Active("PlayerRing"));
  for (const char* hidden : {"Hint", "PanelLock", "Hand", "HandTrail", "KillPopup"}) EXPECT_FALSE(Active(hidden)) << hidden;
  for (AiCharacter* ai : scene().FindAll<AiCharacter>())
    EXPECT_FALSE(ai->nameText->Node().ActiveInHierarchy()) << "name tags go behind the end card";
  EXPECT_EQ(scene().FindFirst<Confetti>()->Flying(), 0u) << "no confetti for a loss";
}

TEST_F(ArenaHudTest, AWinShowsVictoryWithConfettiAndTheMarkerGoes) {
  LoadLevel();
  // Each of the five falls is credited to the player, who is then the last one left: 6 - 5 = 1.
  for (AiCharacter* ai : scene().FindAll<AiCharacter>()) {
    Fall(*ai, player);
    Frames(1);
  }
  EXPECT_EQ(Text("FightersLeft").text, "1 LEFT");
  SimulateFor(0.3);
  ASSERT_TRUE(ui->Ended());
  EXPECT_EQ(Text("Title").text, "VICTORY!");
  EXPECT_EQ(scene().Find("RestartButton")->FindChild("Label")->GetComponent<UIText>()->text, "NEXT");
  EXPECT_GT(scene().FindFirst<Confetti>()->Flying(), 0u);
  Frames(1);
  EXPECT_FALSE(marker->Showing()) << "the winner's marker goes with the card up";
  EXPECT_FALSE(player->nameText->Node().ActiveInHierarchy());
  SimulateFor(8);
  EXPECT_EQ(scene().FindFirst<Confetti>()->Flying(), 0u) << "every piece leaves the screen and is removed";
}

// Locked until "GO!"; then the hint (and on the first levels the hand)
// shows until a stroke starts.
TEST_F(ArenaHudTest, PanelIsLockedBeforePlayAndTheHintGoesWithAStroke) {
  struct Case {
    int level;
    bool hand;
  };
  // Levels 2 and 3 sit on either side of the limit up to which the hand is shown.
  for (Case c : {Case{0, true}, Case{2, true}, Case{3, false}}) {
    SCOPED_TRACE(c.level);
    LoadLevel(c.level);
    Frames(1);
    // Taken anew on each pass, since LoadLevel has just replaced the scene.
    UIText& text = Text("Hint");
    EXPECT_TRUE(hint->Locked());
    EXPECT_TRUE(Active("PanelLock"));
    EXPECT_FLOAT_EQ(text.color.a, 0) << "nothing asks to draw on a locked panel";
    EXPECT_FALSE(Active("Hand"));
    PressPlay();
    EXPECT_FALSE(hint->Locked());
    EXPECT_FALSE(Active("PanelLock"));
    EXPECT_GT(text.color.a, 0.9f);
    EXPECT_EQ(Active("Hand"), c.hand);

    // A finger on the panel: the hint fades while it draws.
    UIDrawer* panel = UIDrawer::uiDrawer.In(scene()).Get();
    const ScreenRect r = panel->GetComponent<UIRect>()->Screen();
    input().FeedTouch(0, TouchPhase::Began, r.Center());
    // The finger moves 3 pixels a frame. Each move is fed after the frame, so the next frame is
    // the first to see it; the last one, 30 * 3 = 90 pixels out, is where the finger lifts below.
    for (int i = 1; i <= 30; ++i) {
      Frames(1);
      input().FeedTouch(0, TouchPhase::Moved, r.Center() + Vec2(float(i) * 3, 0));
    }
    EXPECT_TRUE(panel->drawing());
    EXPECT_FLOAT_EQ(text.color.a, 0);
    EXPECT_FALSE(Active("Hand"));
    input().FeedTouch(0, TouchPhase::Ended, r.Center() + Vec2(90, 0));
    SimulateFor(5);
    EXPECT_FLOAT_EQ(text.color.a, 0);
    // Still hidden at 5 seconds and back by 5 + 1.6 = 6.6, so the delay is pinned between the two.
    SimulateFor(1.6);
    EXPECT_GT(text.color.a, 0.9f) << "back after some seconds without drawing";
    EXPECT_EQ(Active("Hand"), c.hand);
  }
}

// Coins of a kill fly in one by one: the shown money counts up through the
// numbers between, pops the icon, and lands on the total exactly.
TEST_F(ArenaHudTest, MoneyCountsUpToTheTotalWithAPop) {
  LoadLevel();
  UIText& money = Text("Money");
  SceneNode* icon = scene().Find("CoinIcon");
  Fall(*scene().FindFirst<AiCharacter>(), player);
  int last = 0;
  bool between = false;
  // Starts at the icon's resting scale, so only a pop can raise it.
  float biggest = 1;
  for (int f = 0; f < 240; ++f) {
    Frames(1);
    const int shown = std::stoi(money.text);
    EXPECT_GE(shown, last);
    // Latches once an odd amount strictly between 0 and 20 is seen, such as 7; a counter that
    // jumped straight from 0 to 20 would never set it.
    between |= shown > 0 && shown < 20 && shown % 2 == 1;
    biggest = std::max(biggest, icon->LocalScale().x);
    last = shown;
  }
  // The match's own total and the text on screen are checked apart, because the text trails behind
  // while it counts.
  EXPECT_EQ(ui->Money(), 20);
  EXPECT_EQ(money.text, "20");
  EXPECT_TRUE(between) << "the counter should pass through the numbers between coins";
  EXPECT_GT(biggest, 1.1f);
  EXPECT_FLOAT_EQ(icon->LocalScale().x, 1);
}

}  // namespace
