/*
 * Builds a small match scene by hand, runs the match controller in it and checks what it leaves
 * behind: screen texts, active nodes, the stored level and the analytics lines. MatchScene creates
 * the nodes and wires them to the controller, Load swaps that scene in, and the tests then advance
 * simulated time and compare. The stored level counts from 0 while the screen shows one more.
 * Rankings come on a 0.25 s beat, so the times simulated are chosen to fall just before or just
 * after one.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "analytics/FBAnalytics.h"
#include "analytics/GA.h"
#include "core/platform/Files.h"
#include "core/platform/Log.h"
#include "core/scene/Subscription.h"
#include "core/ui/UIRect.h"
#include "core/ui/UIText.h"
#include "fighters/AiCharacter.h"
#include "fighters/PlayerCharacter.h"
#include "match/UiManager.h"
#include "sketching/UIDrawer.h"
#include "support/TestEngine.h"

namespace {

// The match's user interface, the analytics, the player and `ais` computer
// fighters, spread out so that nobody touches anybody.
struct MatchScene {
  // The scene owns what these pointers refer to. They hold until the next load or until a test
  // destroys the node, and Build fills them again.
  UIText *kill, *rank, *note, *countdown, *level, *finalKill, *finalRank, *title, *button;
  SceneNode *save, *play, *panel, *drawNode;
  UIDrawer* drawer;
  UiManager* ui;
  PlayerCharacter* player;
  std::vector<AiCharacter*> ais;

  // The controller is added last and its fields are filled only after AddComponent returns, so it
  // cannot count on them while it is being added.
  void Build(Scene& s, int aiCount) {
    s.CreateNode("GA").AddComponent<GA>();
    s.CreateNode("FB").AddComponent<FBAnalytics>();
    SceneNode& canvas = s.CreateNode("Canvas");
    // A null parent puts the text under the canvas. The initial string lets a test tell an
    // untouched text from one the controller has written.
    auto text = [&](const char* name, SceneNode* parent, const char* initial) {
      SceneNode& n = s.CreateNode(name, parent ? parent : &canvas);
      n.AddComponent<UIRect>();
      auto& t = n.AddComponent<UIText>();
      t.text = initial;
      return &t;
    };
    kill = text("Kills", nullptr, "scene kills");
    rank = text("Rank", nullptr, "scene rank");
    SceneNode& icon = s.CreateNode("Coin", &canvas);
    note = text("Money", &icon, "0");
    countdown = text("Countdown", nullptr, "");
    level = text("Level", nullptr, "");
    panel = &s.CreateNode("EndPanel", &canvas);
    finalKill = text("FinalKills", panel, "");
    finalRank = text("FinalRank", panel, "");
    title = text("Title", panel, "");
    button = text("ButtonLabel", panel, "");
    // Hidden at the start, so an active panel later on can only mean that the match has ended.
    panel->SetActive(false);
    save = &s.CreateNode("Save", &canvas);
    play = &s.CreateNode("Play", &canvas);
    drawNode = &s.CreateNode("Panel", &canvas);
    drawNode->AddComponent<UIRect>();
    drawer = &drawNode->AddComponent<UIDrawer>();

    SceneNode& pn = s.CreateNode("Player");
    player = &pn.AddComponent<PlayerCharacter>();
    // Some tests load more than once with the same MatchScene. Without this the list would still
    // begin with pointers into the previous scene.
    ais.clear();
    for (int i = 0; i < aiCount; ++i) {
      SceneNode& an = s.CreateNode("Ai");
      // The fighters stand at x = 100, 200, 300 and so on. Counting from i alone would put the
      // first one at 0.
      an.SetPosition({100.0f * (i + 1), 0, 0});
      ais.push_back(&an.AddComponent<AiCharacter>());
    }

    ui = &canvas.AddComponent<UiManager>();
    ui->KillText = kill;
    ui->RankText = rank;
    ui->NoteText = note;
    ui->CountdownText = countdown;
    ui->levelText = level;
    ui->SetFinalTexts(finalKill, finalRank);
    ui->SetEndTexts(title, button);
    ui->drawPanel = drawer;
    ui->saveButon = save;
    ui->playButton = play;
    ui->GameOverPanel = panel;
    ui->player = player;
  }
};

class UiManagerTest : public EngineTest {
 protected:
  void Load(int aiCount) {
    scene().LoadNow([&](Scene& s) { m.Build(s, aiCount); });
  }
  // Reads 0 when nothing has been stored, which is the level shown as LEVEL 1.
  int StoredLevel() { return engine->platform.prefs.GetInt("level", 0); }
  // Returns the analytics lines in file order without the activate_app ones, so that the counts in
  // the tests cover the match's own events. A file that does not exist gives an empty list.
  std::vector<std::string> Outbox() const {
    std::ifstream in(dataDir + "/analytics-outbox.jsonl");
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);)
      if (l.find("activate_app") == std::string::npos) out.push_back(l);
    return out;
  }
  MatchScene m;
};

TEST_F(UiManagerTest, FirstLaunchShowsLevelOneAndWaitsForPlay) {
  Load(2);
  Frames(1);
  EXPECT_EQ(m.level->text, "LEVEL 1");
  EXPECT_EQ(UiManager::singleton.In(scene()).Get(), m.ui);
  EXPECT_FALSE(m.save->ActiveSelf()) << "the save button is for the editor only";
  EXPECT_FALSE(m.drawer->Enabled());
  EXPECT_TRUE(m.drawNode->ActiveSelf()) << "only the component is switched off";
  EXPECT_EQ(m.rank->text, "scene rank") << "the first ranking comes 0.25 s after loading";
  // A second takes in several rankings. With two computer fighters standing none of them may end
  // the match, so the outbox must still be empty below.
  SimulateFor(1.0);
  for (auto* ai : m.ais) EXPECT_FALSE(ai->ArmCycleRunning()) << "nobody is released before play";
  EXPECT_TRUE(Outbox().empty());
}

TEST_F(UiManagerTest, EditorKeepsTheSaveButton) {
  // The editor flag is handed over when the engine is constructed, so the fixture's engine has to
  // be replaced. Resetting first ends the old one before the new one starts; assigning alone would
  // have both alive for a moment.
  engine.reset();
  config.platform.editor = true;
  engine = std::make_unique<Engine>(config);
  engine->InstallSystems();
  Load(1);
  Frames(1);
  EXPECT_TRUE(m.save->ActiveSelf());
}

TEST_F(UiManagerTest, PlayRunsTheCountdownAndReleasesTheComputerFightersAndThePanel) {
  Load(2);
  Frames(1);
  m.ui->StartGame();
  EXPECT_EQ(m.countdown->text, "READY?");
  EXPECT_FALSE(m.play->ActiveSelf());
  auto lines = Outbox();
  ASSERT_EQ(lines.size(), 1u);
  // The event names the stored level, 0, padded to five digits, and not the 1 shown on screen.
  EXPECT_NE(lines[0].find("progression:start\",\"fields\":[\"" + std::string(Platform::Version()) + "\",\"00000\"]"),
            std::string::npos)
      << lines[0];

  // READY? must still stand at 0.45 s and GO! must have replaced it by 0.55 s, which pins the
  // change to around half a second after play.
  SimulateFor(0.45);
  EXPECT_EQ(m.countdown->text, "READY?");
  EXPECT_FALSE(m.drawer->Enabled());
  SimulateFor(0.1);
  EXPECT_EQ(m.countdown->text, "GO!");
  EXPECT_TRUE(m.drawer->Enabled());
  for (auto* ai : m.ais) {
    EXPECT_TRUE(ai->ArmCycleRunning());
    EXPECT_TRUE(ai->IsMoving());
  }
  EXPECT_FALSE(m.player->IsMoving()) << "the player starts with its first stroke";
  SimulateFor(1.0);
  EXPECT_EQ(m.countdown->text, "");
}

TEST_F(UiManagerTest, EveryFinishedStrokeStartsThePlayer) {
  Load(1);
  Frames(1);
  // Fired directly, without drawing on the panel and without pressing play: the finished stroke
  // alone has to set the player moving.
  UIDrawer::onDrawFinish.In(scene()).Fire({{0, 0}, {1, 1}});
  EXPECT_TRUE(m.player->IsMoving());
  UIDrawer::onDrawFinish.In(scene()).Fire({{0, 0}});  // a second start is ignored by the fighter
  EXPECT_TRUE(m.player->IsMoving());
}

TEST_F(UiManagerTest, PlayerAloneWinsAtTheFirstCheck) {
  Load(0);
  // With no computer fighters the player is already the last one standing, but the win waits for
  // the first ranking, between 0.2 and 0.3 s.
  SimulateFor(0.2);
  EXPECT_FALSE(m.panel->ActiveSelf());
  SimulateFor(0.1);
  EXPECT_TRUE(m.panel->ActiveSelf());
  EXPECT_EQ(m.rank->text, "RANK 1");
  EXPECT_EQ(m.kill->text, "KILLS 0");
  EXPECT_EQ(m.finalKill->text, "KILL\n0");
  EXPECT_EQ(m.finalRank->text, "RANK\n1");
  EXPECT_FALSE(m.drawNode->ActiveSelf());
  // The win moves the stored level from 0 to 1, while both events checked below still carry 0, the
  // level just finished.
  EXPECT_EQ(StoredLevel(), 1);
  auto lines = Outbox();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("progression:complete\",\"fields\":[\"" + std::string(Platform::Version()) + "\",\"00000\"]"),
            std::string::npos);
  EXPECT_NE(lines[1].find("\"fb_level\":\"level_ 0\""), std::string::npos);

  // The ranking has ended: no second win, no second level.
  m.rank->text = "frozen";
  // Long enough for several more rankings; a single one would overwrite the marker text.
  SimulateFor(1.0);
  EXPECT_EQ(m.rank->text, "frozen");
  EXPECT_EQ(StoredLevel(), 1);
  EXPECT_EQ(Outbox().size(), 2u);

  // The next load shows the next level.
  Load(0);
  Frames(1);
  EXPECT_EQ(m.level->text, "LEVEL 2");
}

TEST_F(UiManagerTest, RankFollowsKillsAndKillsShowOnScreen) {
  Load(2);
  // Grow is what counts as a kill here. The player has 2 against 1 and 0, which makes rank 1.
  m.player->Grow();
  m.player->Grow();
  m.ais[0]->Grow();
  SimulateFor(0.3);
  EXPECT_EQ(m.rank->text, "RANK 1");
  EXPECT_EQ(m.kill->text, "KILLS 2");
  EXPECT_EQ(m.ui->FinalRank(), 1);
  // Now both computer fighters have 3 kills, 1 + 2 and 0 + 3, against the player's 2. Both are
  // ahead whichever way their tie falls, so the rank is exactly 3.
  m.ais[0]->Grow();
  m.ais[0]->Grow();
  m.ais[1]->Grow();
  m.ais[1]->Grow();
  m.ais[1]->Grow();
  SimulateFor(0.25);
  EXPECT_EQ(m.rank->text, "RANK 3");
}

TEST_F(UiManagerTest, EqualKillsRankAnywhereInTheTiedBlock) {
  Load(3);
  m.ais[0]->Grow();
  SimulateFor(0.3);
  int r = m.ui->FinalRank();
  // One fighter leads with a kill, and the player shares zero with the other two. Those three fill
  // places 2 to 4 in no promised order, hence a range.
  EXPECT_GE(r, 2);
  EXPECT_LE(r, 4);
}

TEST_F(UiManagerTest, AfterThePlayerIsGoneRankIsZeroAndNoWinFollows) {
  Load(2);
  m.player->Grow();
  SimulateFor(0.3);
  scene().Destroy(m.player->Node());
  // The next ranking no longer finds the player among the fighters and shows 0, a rank no living
  // player gets.
  SimulateFor(0.3);
  EXPECT_EQ(m.rank->text, "RANK 0");
  EXPECT_EQ(m.kill->text, "KILLS 1") << "the last count the fighter had";
  // This leaves a single fighter standing, the same count that gives the player a win when it is
  // the one left.
  scene().Destroy(m.ais[0]->Node());
  SimulateFor(1.0);
  EXPECT_FALSE(m.panel->ActiveSelf()) << "the last fighter is not the player";
  EXPECT_EQ(StoredLevel(), 0);
}

TEST_F(UiManagerTest, GameOverShowsThePanelAndKeepsTheLevel) {
  engine->platform.prefs.SetInt("level", 4);
  Load(2);
  SimulateFor(0.3);
  m.ui->GameOver();
  EXPECT_TRUE(m.panel->ActiveSelf());
  EXPECT_FALSE(m.drawNode->ActiveSelf());
  EXPECT_EQ(m.finalKill->text, "KILL\n0");
  // All three fighters are level at zero kills, so the expected rank is read from the controller
  // instead of being written as a number.
  EXPECT_EQ(m.finalRank->text, "RANK\n" + std::to_string(m.ui->FinalRank()));
  EXPECT_EQ(StoredLevel(), 4);
  EXPECT_TRUE(Outbox().empty());
  // The ranking goes on after a game over.
  m.rank->text = "";
  SimulateFor(0.3);
  EXPECT_NE(m.rank->text, "");
  Load(2);
  Frames(1);
  EXPECT_EQ(m.level->text, "LEVEL 5");
}

// The end panel says what happened. A loss ranks the player by place: the
// fighters still standing when it fell, plus one, whatever its kills (a
// loss used to read the rank by kills from before the fall, often 1).
TEST_F(UiManagerTest, EndPanelTitleButtonAndRankForWinsAndLosses) {
  struct Case {
    const char* name;
    int ais;
    int playerKills;
    int aisDownFirst;  // computer fighters falling in the same step, before the player
    bool win;
    const char* title;
    const char* button;
    int rank;
  };
  // The loss rows follow standing + 1: three left gives 4, two left gives 3 even with the most
  // kills, one left gives 2. In the last row one of three falls first, so two are left and the
  // rank is 3.
  const Case cases[] = {
      {"a win", 0, 2, 0, true, "VICTORY!", "NEXT", 1},
      {"a loss with three standing", 3, 0, 0, false, "KNOCKED OUT", "RETRY", 4},
      {"a loss while leading on kills", 2, 3, 0, false, "KNOCKED OUT", "RETRY", 3},
      {"a loss to the last fighter", 1, 1, 0, false, "KNOCKED OUT", "RETRY", 2},
      {"a loss in the same step as another fall", 3, 0, 1, false, "KNOCKED OUT", "RETRY", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.ais);
    std::vector<std::string> beats;
    // Subscribed after Load, to the scene that will fire. The handler notes whether the panel is
    // up at the moment of the beat, which a check afterwards could not tell. It writes to beats by
    // reference, so beats is declared first and outlives the subscription.
    Subscription sub = UiManager::onBeat.In(scene()).Subscribe([&](UiManager::Beat b) {
      beats.push_back(std::string(b == UiManager::Beat::Won ? "won" : b == UiManager::Beat::Lost ? "lost" : "other") +
                      (m.panel->ActiveSelf() ? " with the panel up" : " before the panel"));
    });
    for (int k = 0; k < c.playerKills; ++k) m.player->Grow();
    SimulateFor(0.3);  // a ranking: the player leads on kills
    // A destroyed node stays reachable until the frame ends, so the count of those standing must
    // leave this fighter out before it is really gone.
    for (int k = 0; k < c.aisDownFirst; ++k) scene().Destroy(m.ais[size_t(k)]->Node());
    // A win needs no call: with no computer fighters the ranking above has already ended the
    // level.
    if (!c.win) m.ui->FighterFell(*m.player);
    ASSERT_TRUE(m.panel->ActiveSelf());
    EXPECT_EQ(m.title->text, c.title);
    EXPECT_EQ(m.button->text, c.button);
    EXPECT_EQ(m.finalRank->text, "RANK\n" + std::to_string(c.rank));
    EXPECT_EQ(m.finalKill->text, "KILL\n" + std::to_string(c.playerKills));
    EXPECT_EQ(m.ui->FinalRank(), c.rank);
    ASSERT_EQ(beats.size(), 1u);
    EXPECT_EQ(beats[0], std::string(c.win ? "won" : "lost") + " with the panel up");

    // The level has ended once: a fall after a win, a second fall, or the
    // rankings that go on change neither the panel nor the rank.
    if (!c.win) scene().Destroy(m.player->Node());
    // At least two rankings fit in here. After a loss the player is no longer among the fighters,
    // and a ranking that still wrote to the display would turn it to RANK 0.
    SimulateFor(0.6);
    m.ui->GameOver();
    EXPECT_EQ(m.title->text, c.title);
    EXPECT_EQ(m.finalRank->text, "RANK\n" + std::to_string(c.rank));
    EXPECT_EQ(m.ui->FinalRank(), c.rank);
    EXPECT_EQ(m.rank->text, "RANK " + std::to_string(c.rank)) << "the display keeps the panel's rank";
    EXPECT_EQ(beats.size(), 1u);
    EXPECT_EQ(StoredLevel(), c.win ? 1 : 0);
    // Preferences belong to the engine and outlive a load. The 1 stored by the winning case would
    // otherwise fail the next case, which expects 0.
    engine->platform.prefs.SetInt("level", 0);
  }
}

TEST_F(UiManagerTest, CoinsAddTwoEachAndRefreshTheKills) {
  Load(1);
  Frames(1);
  // Only one frame has run, so no ranking is due yet. The kill text can show 1 below only because
  // AddMoney refreshes it.
  m.player->Grow();
  for (int i = 0; i < 3; ++i) m.ui->AddMoney(2);
  EXPECT_EQ(m.note->text, "6");
  EXPECT_EQ(m.kill->text, "KILLS 1");
  EXPECT_EQ(m.ui->Money(), 6);
}

TEST_F(UiManagerTest, WinAtTheLargestLevelKeepsItThere) {
  engine->platform.prefs.SetInt("level", INT_MAX);
  Load(0);
  Frames(1);
  // The shown level is 2147483647 + 1, which does not fit an int, so the sum has to be made in a
  // wider type. The stored value must stay at INT_MAX and not wrap to a negative level.
  EXPECT_EQ(m.level->text, "LEVEL 2147483648");
  SimulateFor(0.3);
  ASSERT_TRUE(m.panel->ActiveSelf());
  EXPECT_EQ(StoredLevel(), INT_MAX);
  auto lines = Outbox();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("\"level_ 2147483647\""), std::string::npos);
}

TEST_F(UiManagerTest, RestartLoadsSceneZero) {
  Load(1);
  Frames(1);
  m.ui->Restart();
  Frames(1);
  EXPECT_EQ(scene().ActiveBuildIndex(), 0);
  EXPECT_FALSE(UiManager::singleton.In(scene())) << "the old controller went with its scene";
  EXPECT_TRUE(GA::Instance.In(scene())) << "analytics survive the reload";
}

class DamagedPrefsTest : public EngineTest {
 protected:
  // Does not call the base SetUp, so directory, configuration and engine are all made here. The
  // file must be written before the engine exists, and volatilePreferences is off so that the file
  // is used.
  void SetUp() override {
    dataDir = MakeTempDir("prefs");
    // The hex escape ends at the g, which is no hex digit, so the value is a 1, a control byte and
    // then plain letters. The heading line is intact; only the entry is damaged.
    Files::WriteAtomic(dataDir + "/prefs.txt", std::string("inkfist-prefs 1\nlevel=1\x01garbage"));
    config.platform.dataDir = dataDir;
    config.platform.volatilePreferences = false;
    engine = std::make_unique<Engine>(config);
    engine->InstallSystems();
  }
};

TEST_F(DamagedPrefsTest, DamagedPreferenceFileReadsAsLevelZeroWithAWarning) {
  // Starts after SetUp has built the engine, so only warnings raised from the scene load onwards
  // are counted.
  Log::Capture log;
  MatchScene m;
  scene().LoadNow([&](Scene& s) { m.Build(s, 1); });
  Frames(1);
  // LEVEL 2 would mean that the 1 in front of the bad byte had been taken as the value.
  EXPECT_EQ(m.level->text, "LEVEL 1");
  EXPECT_GE(log.Warnings(), 1);
}

}  // namespace
