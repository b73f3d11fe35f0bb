// The duel from its start to its end: whoever is left, the player gets an
// ending, the camera back over the platform and a way on.

#include <gtest/gtest.h>

#include <string>

#include "core/ui/UIButton.h"
#include "core/ui/UIText.h"
#include "fighters/AiCharacter.h"
#include "fighters/PlayerCharacter.h"
#include "support/TestEngine.h"

namespace {

class DuelSceneTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    input().SetScreenSize({720, 1280});
    duel = Scene::IndexOf("duel");
    ASSERT_GE(duel, 0);
    scene().LoadNow(duel);
    SimulateFor(1.5);  // released and armed
  }
  std::string Banner() {
    SceneNode* n = scene().Find("Banner");
    return n ? n->GetComponent<UIText>()->text : "";
  }
  bool Shown(const char* name) {
    SceneNode* n = scene().Find(name);
    return n && n->ActiveInHierarchy();
  }
  // Drops a fighter into the kill zone, as a shove off the platform would.
  void Drop(SceneNode& fighter) { fighter.SetPosition({fighter.Position().x, -24, fighter.Position().z}); }
  float CameraToPlatform() {
    return glm::length(scene().Find("Main Camera")->Position() - scene().Find("Arena")->Position());
  }
  int duel = -1;
};

TEST_F(DuelSceneTest, PlayerFallsThenPlaysTheDuelAgain) {
  EXPECT_FALSE(Shown("AgainButton")) << "the way out shows during the fight";
  EXPECT_TRUE(Shown("SketchPanel"));
  auto players = scene().FindAll<PlayerCharacter>();
  ASSERT_EQ(players.size(), 1u);
  Drop(players[0]->Node());
  SimulateFor(4);  // the camera glides back
  EXPECT_EQ(Banner(), "YOU FELL");
  EXPECT_TRUE(Shown("AgainButton"));
  EXPECT_TRUE(Shown("ArenaButton"));
  EXPECT_FALSE(Shown("SketchPanel")) << "strokes can still be drawn after the end";
  EXPECT_LT(CameraToPlatform(), 40) << "the camera stays in the empty sky";

  scene().Find("AgainButton")->GetComponent<UIButton>()->onClick();
  Frames(2);
  EXPECT_EQ(scene().ActiveBuildIndex(), duel);
  EXPECT_EQ(scene().FindAll<PlayerCharacter>().size(), 1u);
  EXPECT_EQ(scene().FindAll<AiCharacter>().size(), 2u);
  EXPECT_FALSE(Shown("AgainButton"));
  EXPECT_EQ(Banner(), "READY?");
}

TEST_F(DuelSceneTest, LastOneStandingWinsAndGoesToTheArena) {
  auto ais = scene().FindAll<AiCharacter>();
  ASSERT_EQ(ais.size(), 2u);
  Drop(ais[0]->Node());
  SimulateFor(0.5);
  EXPECT_FALSE(Shown("AgainButton")) << "one computer fighter is still on the platform";
  Drop(ais[1]->Node());
  SimulateFor(0.5);
  EXPECT_EQ(Banner(), "YOU WIN!");
  ASSERT_TRUE(Shown("ArenaButton"));
  scene().Find("ArenaButton")->GetComponent<UIButton>()->onClick();
  Frames(2);
  EXPECT_EQ(scene().ActiveBuildIndex(), 0);
  EXPECT_NE(scene().Find("PlayButton"), nullptr);
}

}  // namespace
