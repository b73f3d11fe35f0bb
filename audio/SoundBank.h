#pragma once
// Every sound of the game, made by the synth when the bank is built (a
// few milliseconds of work for all of them, music included). Effects peak
// at kEffectPeak and the music at kMusicPeak, so a volume of 1 never
// reaches full scale; every effect starts and ends at silence. The music
// is a loop of whole bars: its last sample runs on into its first.

#include <array>

#include "audio/Sound.h"
#include "audio/Synth.h"

class SoundBank {
 public:
  static constexpr float kEffectPeak = 0.7f;
  static constexpr float kMusicPeak = 0.5f;
  // The loop: four bars of four beats.
  static constexpr float kMusicBeatsPerMinute = 112;
  static constexpr int kMusicBars = 4;

  explicit SoundBank(int rate = 44100);
  int Rate() const { return rate_; }
  const Synth::Samples& Of(Sound s) const { return sounds_[size_t(s)]; }
  float Seconds(Sound s) const { return float(Of(s).size()) / float(rate_); }

 private:
  int rate_;
  std::array<Synth::Samples, kSoundCount> sounds_;
};
