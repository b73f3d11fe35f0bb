#include <gtest/gtest.h>

#include "core/scene/Scene.h"
#include "core/ui/UIButton.h"
#include "core/ui/UIText.h"
#include "fighters/PlayerCharacter.h"
#include "match/LookPicker.h"
#include "match/UiManager.h"
#include "match/Wardrobe.h"
#include "support/TestEngine.h"

namespace {

int PriceOf(int look) { return Wardrobe::Catalogue()[size_t(look)].price; }

class WardrobeLevelTest : public EngineTest {};

// The end panel pays the level's money in once, win or knock-out, and coins
// that land after it follow; the next level's counter starts at 0 again.
TEST_F(WardrobeLevelTest, LevelMoneyReachesTheSavedCoinsOnceAndCoinsInFlightFollow) {
  for (bool win : {false, true}) {
    SCOPED_TRACE(win ? "win" : "knocked out");
    engine->platform.prefs.SetInt("coins", 10);
    scene().LoadNow(0);
    Frames(1);
    UiManager* ui = UiManager::singleton.In(scene()).Get();
    ASSERT_NE(ui, nullptr);
    ui->AddMoney(4);
    if (win) {
      ui->Win();
      ui->Win();
    } else {
      ui->GameOver();
    }
    EXPECT_EQ(Wardrobe(engine->platform.prefs).Bank(), 14);
    ui->AddMoney(2);  // a coin still flying when the panel came up
    EXPECT_EQ(Wardrobe(engine->platform.prefs).Bank(), 16);
    ui->Restart();
    Frames(2);
    EXPECT_EQ(UiManager::singleton.In(scene()).Get()->Money(), 0);
    EXPECT_EQ(Wardrobe(engine->platform.prefs).Bank(), 16);
  }
}

// The title's wardrobe: a tap buys and dresses the player at once, a look
// too dear says what it needs, and the row goes when the countdown starts.
TEST_F(WardrobeLevelTest, TitleRowBuysDressesAndLeavesAtTheCountdown) {
  engine->platform.prefs.SetInt("coins", PriceOf(2));
  scene().LoadNow(0);
  Frames(1);
  SceneNode* row = scene().Find("Wardrobe");
  ASSERT_NE(row, nullptr);
  LookPicker* picker = row->GetComponent<LookPicker>();
  ASSERT_NE(picker, nullptr);
  PlayerCharacter* player = scene().FindFirst<PlayerCharacter>();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(picker->bankText->text, std::to_string(PriceOf(2)));
  // The coins' button opens and closes the shelf of looks.
  ASSERT_TRUE(picker->shelf);
  EXPECT_FALSE(picker->shelf->ActiveSelf());
  row->GetComponent<UIButton>()->onClick();
  EXPECT_TRUE(picker->shelf->ActiveSelf());

  const int dear = int(Wardrobe::Catalogue().size()) - 1;
  picker->Pick(dear);
  EXPECT_EQ(picker->prices[size_t(dear)]->text, "NEED " + std::to_string(PriceOf(dear) - PriceOf(2)));
  SimulateFor(1.5);
  EXPECT_EQ(picker->prices[size_t(dear)]->text, std::to_string(PriceOf(dear)));

  picker->Pick(2);
  EXPECT_EQ(picker->bankText->text, "0");
  EXPECT_EQ(picker->prices[2]->text, Wardrobe::Catalogue()[2].name);
  EXPECT_EQ(player->color, Wardrobe::Catalogue()[2].color);

  scene().Find("PlayButton")->GetComponent<UIButton>()->onClick();
  Frames(1);
  EXPECT_FALSE(row->ActiveSelf());
  EXPECT_FALSE(picker->shelf->ActiveSelf());

  // The next level builds the player in the look it wears.
  UiManager::singleton.In(scene()).Get()->Restart();
  Frames(2);
  EXPECT_EQ(scene().FindFirst<PlayerCharacter>()->color, Wardrobe::Catalogue()[2].color);
}

}  // namespace
