#pragma once
// The game's sound maker: short mono sounds built from oscillators, noise,
// pitch sweeps and envelopes, as floats in [-1, 1] at one sample rate.
// Everything is computed on the spot (no files); the noise comes from the
// synth's own generator, so a synth with the same seed makes the same
// sounds. Lengths are whole samples: round(seconds * rate).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/platform/Random.h"

class Synth {
 public:
  using Samples = std::vector<float>;
  enum class Wave { Sine, Triangle, Square, Saw, Noise };

  // One voice: a wave whose pitch slides from `fromHz` to `toHz`
  // (exponentially, as the ear hears it) under an attack / decay envelope:
  // a linear rise over `attack` seconds, then an exponential fall to
  // silence at the end of `seconds`. `lowpass` (Hz, 0: off) softens it.
  struct Voice {
    Wave wave = Wave::Sine;
    float fromHz = 440;
    float toHz = 440;
    float seconds = 0.2f;
    float attack = 0.004f;
    float gain = 1;
    float lowpass = 0;
    // Decay steepness: the level at the end is exp(-curve) of the peak,
    // then a last few milliseconds fade to zero so nothing clicks.
    float curve = 5;
  };

  explicit Synth(int rate = 44100, uint64_t seed = 0x5eed);
  int Rate() const { return rate_; }
  size_t Length(float seconds) const;

  Samples Tone(const Voice& v);
  // `part` added into `into` from `atSeconds` on, times `gain`; `into`
  // grows to hold it.
  void MixInto(Samples& into, const Samples& part, float atSeconds, float gain = 1) const;
  // Samples of silence.
  Samples Silence(float seconds) const { return Samples(Length(seconds), 0.0f); }

  static float Peak(const Samples& s);
  // Scales `s` so that its peak is `peak` (silence stays silence).
  static void Normalize(Samples& s, float peak);

 private:
  int rate_;
  Random noise_;
};
