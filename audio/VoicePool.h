#pragma once
// Which of a fixed number of voices a new sound plays on, so that the mix
// never clips and a burst (ten coins at once) never drowns the rest.
//
// Each voice holds its sound, its loudness (the sound's peak times its
// volume) and the time it ends. The loudness of every voice playing at
// once stays within the budget the caller gives (1 is full scale, less
// whatever the music takes): a sound that does not fit is made quieter, or
// dropped when it would be barely heard. No more than `maxSame` voices
// play one sound: the next one takes over the oldest of them, as it does
// when that lets it play louder; with every voice busy the oldest voice is
// taken over. Times are seconds on any
// clock that only goes forward.

#include <vector>

#include "audio/Sound.h"

class VoicePool {
 public:
  VoicePool(int voices, int maxSame);

  struct Claim {
    int voice = -1;    // -1: dropped
    float gain = 0;    // times the asked volume
  };
  // A voice for `sound` at `loudness`, `seconds` long, from `now`.
  Claim Take(Sound sound, float loudness, double seconds, double now, float budget);
  // The voice ends early (stopped).
  void Stop(int voice);
  void StopAll();

  // The loudness of every voice playing at `now`, and how many play.
  float Loudness(double now) const;
  int Playing(double now) const;
  int Playing(Sound sound, double now) const;
  int Size() const { return int(voices_.size()); }

  // A sound this much quieter than asked is not played at all.
  static constexpr float kMinGain = 0.25f;

 private:
  struct Voice {
    Sound sound = Sound::Count;
    float loudness = 0;
    double start = 0, end = 0;
    bool Live(double now) const { return end > now; }
  };
  std::vector<Voice> voices_;
  int maxSame_;
};
