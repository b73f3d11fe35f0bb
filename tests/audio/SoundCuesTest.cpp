/*
 * Checks which sounds the game asks for by giving the audio system a sink that records instead of
 * playing. Events fired into a scene, or pointer input fed to the engine, reach the cues and
 * buttons; their requests pass through AudioSystem and end in a vector that the tests empty
 * between steps. The last tests use no recorder and look at when AudioSystem opens a device, two
 * of them picking SDL's driver through the environment.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "arena/Destroyer.h"
#include "arena/MoveToIcon.h"
#include "audio/AudioSystem.h"
#include "audio/MuteButton.h"
#include "audio/SoundCues.h"
#include "core/platform/Log.h"
#include "core/render/Camera.h"
#include "core/ui/UIButton.h"
#include "core/ui/UIRect.h"
#include "fighters/AiCharacter.h"
#include "fighters/PlayerCharacter.h"
#include "match/UiManager.h"
#include "support/TestEngine.h"

namespace {

struct Played {
  Sound sound;
  float volume, pitch;
};

// Writes down what would have been played.
struct Recorder final : AudioSink {
  // Borrowed from the test: Play and SetMusic write through these pointers, so both targets must
  // be valid whenever the sink is called.
  std::vector<Played>* played;
  float* music;
  explicit Recorder(std::vector<Played>* p, float* m) : played(p), music(m) {}
  void Play(Sound s, float volume, float pitch) override { played->push_back({s, volume, pitch}); }
  void SetMusic(float volume) override { *music = volume; }
  // Ignored, so an empty recording under mute shows that AudioSystem held the sounds back before
  // they got here.
  void SetMuted(bool) override {}
};

class SoundCuesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    audio = AudioSystem::Of(*engine);
    ASSERT_NE(audio, nullptr);
    audio->SetSink(std::make_unique<Recorder>(&played, &music));
  }
  // What was played since the last call.
  std::vector<Played> Take() { return std::exchange(played, {}); }
  // Presses and releases at the centre of the node's rectangle, with a frame after each so that
  // the two land in separate updates. The node must have a UIRect.
  void Tap(SceneNode& n) {
    input().FeedPointerMove(n.GetComponent<UIRect>()->Screen().Center());
    input().FeedButton(0, true);
    Frames(1);
    input().FeedButton(0, false);
    Frames(1);
  }

  AudioSystem* audio = nullptr;
  std::vector<Played> played;
  // Starts below zero so that a level of 0 set by a cue can be told from no level at all.
  float music = -1;
};

// Fighters on switched-off nodes (no hooks run), a camera at the origin and
// the cues.
struct Stage {
  PlayerCharacter* player;
  AiCharacter* ai;
  AiCharacter* other;
  SoundCues* cues;
  void Build(Scene& s) {
    SceneNode& cam = s.CreateNode("Main Camera");
    cam.SetTag("MainCamera");
    cam.AddComponent<Camera>();
    auto fighter = [&](const char* name) -> SceneNode& {
      SceneNode& n = s.CreateNode(name);
      // Must come before AddComponent: the fighter then joins a node that is already off.
      n.SetActive(false);
      return n;
    };
    player = &fighter("You").AddComponent<PlayerCharacter>();
    ai = &fighter("Ai").AddComponent<AiCharacter>();
    other = &fighter("Other").AddComponent<AiCharacter>();
    cues = &s.CreateNode("Sound").AddComponent<SoundCues>();
  }
};

TEST_F(SoundCuesTest, EachMomentPlaysItsSound) {
  Stage st;
  st.Build(scene());
  // One frame lets the cues start; the music level checked next is set by then.
  Frames(1);
  EXPECT_FLOAT_EQ(music, st.cues->musicVolume) << "the music starts with the level";
  Scene& s = scene();
  const Vec3 near(0, 0, 5), far(0, 0, 200);
  // Fires one push and returns the one sound it caused. If there was none, Sound::Count comes back
  // and the comparisons fail, instead of an empty vector being indexed.
  auto push = [&](float force, Vec3 at) {
    Character::onPushed.In(s).Fire(Character::PushHit{st.ai, st.other, at, force});
    auto p = Take();
    EXPECT_EQ(p.size(), 1u);
    return p.empty() ? Played{Sound::Count, 0, 0} : p[0];
  };
  // The same event gives Push at force 300 and Hit at 600. The third push repeats the first from
  // 200 units away, where the sound stays the same and the volume falls to farVolume's share or
  // less.
  const Played light = push(300, near), heavy = push(600, near), distant = push(300, far);
  EXPECT_EQ(light.sound, Sound::Push);
  EXPECT_EQ(heavy.sound, Sound::Hit);
  EXPECT_GT(heavy.volume, light.volume);
  EXPECT_LT(heavy.pitch, light.pitch * 0.9f) << "stronger sounds lower";
  EXPECT_EQ(distant.sound, Sound::Push);
  EXPECT_LE(distant.volume, light.volume * st.cues->farVolume + 1e-5f);

  // Not taken here, so the arm break becomes entry 0 of the list compared below.
  Character::onArmBroken.In(s).Fire(Character::ArmBreak{st.ai, near});
  // For a falling AI the hitter decides: the player gives KillFall, another AI or nobody a plain
  // Fall. The player's own fall is PlayerFall, here with an AI as hitter.
  const struct {
    Ref<Character> fighter, hitter;
    Sound sound;
  } falls[] = {
      {st.ai, st.player, Sound::KillFall},
      {st.ai, st.other, Sound::Fall},
      {st.ai, {}, Sound::Fall},
      {st.player, st.ai, Sound::PlayerFall},
  };
  for (const auto& f : falls) Destroyer::onFall.In(s).Fire(Destroyer::Fall{f.fighter, f.hitter, near});
  for (auto beat : {UiManager::Beat::Ready, UiManager::Beat::Go}) UiManager::onBeat.In(s).Fire(beat);
  auto p = Take();
  const std::vector<Sound> expected = {Sound::ArmBreak, Sound::KillFall, Sound::Fall,  Sound::Fall,
                                       Sound::PlayerFall, Sound::Ready,  Sound::Go};
  ASSERT_EQ(p.size(), expected.size());
  for (size_t i = 0; i < p.size(); ++i) EXPECT_EQ(p[i].sound, expected[i]) << i;
  EXPECT_FLOAT_EQ(p[1].volume, 1) << "the player's kill is at full volume";
  EXPECT_LT(p[2].volume, p[1].volume);

  // The end: its tune, and the music steps back.
  UiManager::onBeat.In(s).Fire(UiManager::Beat::Won);
  EXPECT_EQ(Take().at(0).sound, Sound::Won);
  EXPECT_FLOAT_EQ(music, st.cues->duckedMusic);
  UiManager::onBeat.In(s).Fire(UiManager::Beat::Lost);
  EXPECT_EQ(Take().at(0).sound, Sound::Lost);
}

TEST_F(SoundCuesTest, ACoinBurstClimbsAndTheNextBurstStartsLow) {
  Stage st;
  st.Build(scene());
  Frames(1);
  auto coins = [&](int n) {
    for (int i = 0; i < n; ++i) {
      MoveToIcon::onCoin.In(scene()).Fire(MoveToIcon::kValue);
      Frames(3);  // 50 ms apart
    }
    return Take();
  };
  auto burst = coins(10);
  ASSERT_EQ(burst.size(), 10u);
  for (const Played& c : burst) EXPECT_EQ(c.sound, Sound::Coin);
  for (size_t i = 1; i < burst.size(); ++i) EXPECT_GT(burst[i].pitch, burst[i - 1].pitch) << i;
  // Ten coins make nine steps, so a rise of 1.6 times needs about 5.4 percent a step on average.
  EXPECT_GT(burst.back().pitch, burst.front().pitch * 1.6f);
  SimulateFor(1.0);
  // The pitches rose strictly, so only the first coin of the burst lies below burst[1]; the new
  // coin has to be back down there.
  EXPECT_LT(coins(1).at(0).pitch, burst[1].pitch) << "after a pause the climb starts again";
}

// The arena level as the game builds it: its cues are there, the play
// button taps and counts down, and the speaker button is on the display.
TEST_F(SoundCuesTest, TheArenaTapsCountsDownAndMutes) {
  scene().LoadNow(0);
  Frames(1);
  EXPECT_GT(music, 0);
  SceneNode* play = scene().Find("PlayButton");
  ASSERT_NE(play, nullptr);
  Tap(*play);
  auto p = Take();
  ASSERT_GE(p.size(), 2u);
  // The countdown's first sound is recorded ahead of the tap that started it, so the order of
  // these two is part of the check.
  EXPECT_EQ(p[0].sound, Sound::Ready);
  EXPECT_EQ(p[1].sound, Sound::Tap);
  SimulateFor(0.6);
  p = Take();
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p[0].sound, Sound::Go);

  SceneNode* mute = scene().Find("MuteButton");
  ASSERT_NE(mute, nullptr);
  Tap(*mute);
  EXPECT_TRUE(audio->Muted());
  // The recording was emptied before the tap on the speaker, so it also shows that muting makes no
  // sound of its own.
  SimulateFor(10);
  EXPECT_TRUE(Take().empty()) << "nothing is heard while muted";
}

// The speaker button keeps the choice: a new engine on the same data
// folder starts muted, and unmuting is stored too.
TEST(MuteButton, TheChoiceOutlivesTheRun) {
  const std::string dir = MakeTempDir("mute");
  // One start of the game on the shared data folder: checks the state it begins with, taps the
  // button once and checks that the state flipped. The engine ends with the call, so the choice
  // reaches the next run through the folder.
  auto run = [&](bool expectMutedAtStart) {
    EngineConfig c;
    c.platform.dataDir = dir;
    auto engine = std::make_unique<Engine>(c);
    engine->InstallSystems();
    AudioSystem* audio = AudioSystem::Of(*engine);
    EXPECT_EQ(audio->Muted(), expectMutedAtStart);
    std::vector<Played> played;
    float music = 0;
    audio->SetSink(std::make_unique<Recorder>(&played, &music));
    SceneNode& n = engine->scene.CreateNode("Mute");
    n.AddComponent<UIRect>().size = {100, 100};
    MuteButton& button = MuteButton::Make(engine->scene, n);
    engine->scene.CreateNode("Sound").AddComponent<SoundCues>();
    engine->Run(1, 1.0f / 60);
    EXPECT_EQ(button.Muted(), expectMutedAtStart);
    EXPECT_EQ(button.cross->ActiveSelf(), expectMutedAtStart);
    EXPECT_EQ(button.waves->ActiveSelf(), !expectMutedAtStart);
    engine->input.FeedPointerMove(n.GetComponent<UIRect>()->Screen().Center());
    engine->input.FeedButton(0, true);
    engine->Run(1, 1.0f / 60);
    engine->input.FeedButton(0, false);
    engine->Run(1, 1.0f / 60);
    EXPECT_EQ(audio->Muted(), !expectMutedAtStart);
    EXPECT_EQ(button.cross->ActiveSelf(), !expectMutedAtStart);
    // Unmuting is heard at once; muting is not.
    EXPECT_EQ(played.size(), expectMutedAtStart ? 1u : 0u);
  };
  // Each run flips the choice, so the expected starts alternate: loud, muted, loud. The file is
  // read after the first engine is gone.
  run(false);
  std::ifstream prefs(dir + "/prefs.txt");
  std::stringstream text;
  text << prefs.rdbuf();
  EXPECT_NE(text.str().find("muted=1"), std::string::npos) << text.str();
  run(true);
  run(false);
  std::filesystem::remove_all(dir);
}

TEST_F(SoundCuesTest, HeadlessOpensNoDevice) {
  // A headless engine as the game makes it, with no sink of a test's own.
  auto headless = std::make_unique<Engine>(config);
  headless->InstallSystems();
  headless->scene.LoadNow(0);
  headless->Run(120, 1.0f / 60);
  ASSERT_NE(AudioSystem::Of(*headless), nullptr);
  EXPECT_FALSE(AudioSystem::Of(*headless)->HasDevice());
  // SDL_WasInit returns those of the asked subsystems that are running, so zero means audio is not
  // up anywhere in this process.
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST(AudioSystem, NoDeviceIsOneLineAndSilence) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  Log::Capture log;
  AudioSystem::Def def;
  def.device = true;
  AudioSystem audio(def);
  // The music already needs the device and fails to get it. The five sounds after it must not add
  // a second warning.
  audio.SetMusic(0.5f);
  for (int i = 0; i < 5; ++i) audio.Play(Sound::Hit);
  EXPECT_FALSE(audio.HasDevice());
  EXPECT_EQ(log.Warnings(), 1);
  EXPECT_TRUE(log.Contains("No sound:"));
  unsetenv("SDL_AUDIODRIVER");
}

TEST(AudioSystem, OpensTheDeviceOnceAtTheFirstNeedMutedOrNot) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Log::Capture log;
  AudioSystem::Def def;
  def.device = true;
  def.muted = true;
  AudioSystem audio(def);
  audio.Play(Sound::Coin);
  EXPECT_FALSE(audio.HasDevice()) << "a sound nobody hears opens nothing";
  // Music opens the device even while muted, unlike the effect above. The unmuting, playing and
  // muting that follow use the same device, as the single log line shows.
  audio.SetMusic(0.3f);
  EXPECT_TRUE(audio.HasDevice());
  audio.SetMuted(false);
  audio.Play(Sound::Coin);
  audio.SetMuted(true);
  EXPECT_EQ(log.Count("Sound on: dummy driver, 44100 Hz stereo"), 1);
  EXPECT_EQ(log.Warnings(), 0);
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
