#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "audio/MixerSink.h"
#include "audio/SoundBank.h"
#include "audio/Synth.h"
#include "audio/VoicePool.h"
#include "support/TestEngine.h"

namespace {

TEST(Synth, LengthsAreWholeSamplesAndSilenceStaysSilent) {
  Synth s(44100);
  const struct {
    float seconds;
    size_t samples;
  } cases[] = {{0.1f, 4410}, {1.0f / 44100, 1}, {0, 0}, {-1, 0}, {NAN, 0}};
  for (const auto& c : cases) {
    Synth::Voice v;
    v.seconds = c.seconds;
    EXPECT_EQ(s.Tone(v).size(), c.samples) << c.seconds;
  }
  // A part mixed in later leaves the time before it untouched.
  Synth::Samples out = s.Silence(0.05f);
  Synth::Voice v;
  v.wave = Synth::Wave::Square;
  s.MixInto(out, s.Tone(v), 0.1f);
  ASSERT_EQ(out.size(), 4410u + s.Length(v.seconds));
  for (size_t i = 0; i < 4410; ++i) ASSERT_EQ(out[i], 0.0f) << i;
  EXPECT_GT(Synth::Peak(out), 0.5f);
  // Normalising silence keeps it silent (no division by zero).
  Synth::Samples quiet = s.Silence(0.01f);
  Synth::Normalize(quiet, 0.7f);
  EXPECT_EQ(Synth::Peak(quiet), 0.0f);
}

TEST(SoundBank, EverySoundIsShortHeadroomedAndClickFree) {
  SoundBank bank(44100);
  for (size_t i = 0; i < kSoundCount; ++i) {
    const Sound id = Sound(i);
    const Synth::Samples& s = bank.Of(id);
    SCOPED_TRACE(SoundName(id));
    ASSERT_FALSE(s.empty());
    const float peak = id == Sound::Music ? SoundBank::kMusicPeak : SoundBank::kEffectPeak;
    EXPECT_NEAR(Synth::Peak(s), peak, 1e-4f);
    for (float x : s) ASSERT_TRUE(std::isfinite(x));
    if (id == Sound::Music) continue;
    EXPECT_LT(bank.Seconds(id), 1.5f);
    // Starts and ends at silence: no click when a voice starts or stops.
    EXPECT_LT(std::abs(s.front()), 0.01f);
    EXPECT_LT(std::abs(s.back()), 1e-3f);
  }
  // The countdown and taps are short; the player's fall is the longest fall.
  EXPECT_LT(bank.Seconds(Sound::Tap), 0.1f);
  EXPECT_LT(bank.Seconds(Sound::Coin), 0.3f);
  EXPECT_GT(bank.Seconds(Sound::PlayerFall), bank.Seconds(Sound::Fall));

  // The music is whole bars and runs on from its end into its start.
  const Synth::Samples& music = bank.Of(Sound::Music);
  const double bars = 60.0 / SoundBank::kMusicBeatsPerMinute * 4 * SoundBank::kMusicBars;
  EXPECT_EQ(music.size(), size_t(std::lround(bars * 44100)));
  float largestStep = 0;
  for (size_t i = 1; i < music.size(); ++i) largestStep = std::max(largestStep, std::abs(music[i] - music[i - 1]));
  EXPECT_LE(std::abs(music.front() - music.back()), largestStep);
}

TEST(VoicePool, ABurstNeverClipsNorTakesEveryVoice) {
  VoicePool pool(8, 3);
  const float budget = 0.85f;
  double now = 0;
  int played = 0;
  // A hit rings while ten coins land 30 ms apart.
  ASSERT_GE(pool.Take(Sound::Hit, 0.6f, 0.3, now, budget).voice, 0);
  for (int i = 0; i < 10; ++i, now += 0.03) {
    VoicePool::Claim c = pool.Take(Sound::Coin, 0.4f, 0.2, now, budget);
    if (c.voice >= 0) ++played;
    EXPECT_LE(pool.Loudness(now), budget + 1e-5f) << i;
    EXPECT_LE(pool.Playing(Sound::Coin, now), 3) << i;
    EXPECT_TRUE(c.voice < 0 || c.gain >= VoicePool::kMinGain);
  }
  EXPECT_GE(played, 8) << "the newest coins take over the oldest";
  EXPECT_EQ(pool.Playing(Sound::Hit, 0.2), 1) << "the hit was not cut by the coins";
  // Once all have rung out everything fits again at full volume.
  VoicePool::Claim later = pool.Take(Sound::Won, 0.8f, 1, 5, budget);
  EXPECT_GE(later.voice, 0);
  EXPECT_FLOAT_EQ(later.gain, 1);
  // With no room left a sound is dropped rather than whispered.
  EXPECT_LT(pool.Take(Sound::Lost, 0.8f, 1, 5, 0.85f).voice, 0);
  // Nothing for nonsense.
  EXPECT_LT(pool.Take(Sound::Tap, NAN, 1, 6, budget).voice, 0);
  EXPECT_LT(pool.Take(Sound::Tap, 0.5f, 0, 6, budget).voice, 0);
}

// SDL's disk driver writes what the device would play to a file: the mix
// of a loud burst over the music stays under full scale.
TEST(MixerSink, ALoudBurstOverTheMusicDoesNotClip) {
  const std::string dir = MakeTempDir("sound");
  const std::string file = dir + "/out.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  {
    std::string why;
    auto sink = MixerSink::Open(why);
    ASSERT_TRUE(sink) << why;
    EXPECT_EQ(sink->Driver(), "disk");
    std::string second;
    EXPECT_FALSE(MixerSink::Open(second)) << "one device per process";
    EXPECT_FALSE(second.empty());
    sink->SetMusic(1);
    for (int i = 0; i < 10; ++i) {
      sink->Play(Sound::Coin, 1, 1 + 0.05f * float(i));
      sink->Play(Sound::Hit, 1, 0.8f);
      sink->Play(Sound::KillFall, 1, 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  unsetenv("SDL_AUDIODRIVER");
  std::vector<int16_t> samples;
  std::ifstream raw(file, std::ios::binary);
  for (int16_t x; raw.read(reinterpret_cast<char*>(&x), sizeof x);) samples.push_back(x);
  ASSERT_GT(samples.size(), 44100u / 4) << "a quarter second at least was played";
  int peak = 0;
  for (int16_t x : samples) peak = std::max(peak, std::abs(int(x)));
  EXPECT_GT(peak, 8000) << "the burst was heard";
  EXPECT_LT(peak, 32767) << "the mix clipped";
  std::filesystem::remove_all(dir);
}

}  // namespace
