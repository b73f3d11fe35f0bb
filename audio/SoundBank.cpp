/*
 * Synthesises the game's sounds from short recipes. Each recipe makes a first tone, mixes further
 * tones into it at offsets in seconds, and returns the samples; the SoundBank constructor runs the
 * recipes once, scales each result to its peak and stores it under its Sound. Because of that
 * scaling, the gains inside a recipe only set the balance between its layers. The music is built
 * differently: its length is fixed first, and the tones are added at sample positions that wrap
 * round.
 */
#include "audio/SoundBank.h"

#include <cmath>

namespace {

using Wave = Synth::Wave;
using Samples = Synth::Samples;

// Equal temperament: 12 semitones double the frequency, so Note(12) is 880 Hz and Note(-12) is 220
// Hz.
float Note(int semitonesFromA4) { return 440.0f * std::pow(2.0f, float(semitonesFromA4) / 12.0f); }

Synth::Voice V(Wave w, float from, float to, float seconds, float gain = 1, float lowpass = 0, float curve = 5,
               float attack = 0.004f) {
  Synth::Voice v;
  v.wave = w;
  v.fromHz = from;
  v.toHz = to;
  v.seconds = seconds;
  v.gain = gain;
  v.lowpass = lowpass;
  v.curve = curve;
  v.attack = attack;
  return v;
}

Samples Push(Synth& s) {
  Samples out = s.Tone(V(Wave::Sine, 170, 60, 0.16f, 1, 0, 6));
  s.MixInto(out, s.Tone(V(Wave::Noise, 0, 0, 0.06f, 0.5f, 900, 7)), 0);
  return out;
}

Samples Hit(Synth& s) {
  Samples out = s.Tone(V(Wave::Sine, 130, 42, 0.26f, 1, 0, 5));
  s.MixInto(out, s.Tone(V(Wave::Square, 220, 70, 0.12f, 0.35f, 1100, 6)), 0);
  s.MixInto(out, s.Tone(V(Wave::Noise, 0, 0, 0.09f, 0.7f, 2600, 7)), 0);
  return out;
}

Samples ArmBreak(Synth& s) {
  Samples out = s.Tone(V(Wave::Noise, 0, 0, 0.05f, 1, 7000, 8, 0.001f));
  s.MixInto(out, s.Tone(V(Wave::Noise, 0, 0, 0.14f, 0.6f, 1800, 6)), 0.02f);
  s.MixInto(out, s.Tone(V(Wave::Triangle, 950, 280, 0.10f, 0.45f, 0, 5)), 0.01f);
  return out;
}

Samples Whistle(Synth& s, float from, float to) {
  Samples out = s.Tone(V(Wave::Sine, from, to, 0.5f, 0.8f, 0, 2.2f, 0.02f));
  // The low thump begins at 0.42 s, before the 0.5 s slide is over, so the two overlap for 0.08 s
  // and the sound ends at about 0.6 s.
  s.MixInto(out, s.Tone(V(Wave::Sine, 110, 45, 0.18f, 0.9f, 0, 6)), 0.42f);
  return out;
}

Samples KillFall(Synth& s) {
  Samples out = Whistle(s, 950, 260);
  // A bright two-note ding over the whistle: the player scored.
  s.MixInto(out, s.Tone(V(Wave::Triangle, Note(12), Note(12), 0.16f, 0.6f)), 0.0f);
  // Seven semitones above the first note and begun while that one, 0.16 s long, still sounds.
  s.MixInto(out, s.Tone(V(Wave::Triangle, Note(19), Note(19), 0.32f, 0.6f)), 0.09f);
  return out;
}

Samples PlayerFall(Synth& s) {
  // A long, low slide with a wobble: unlike anyone else's fall.
  Samples out = s.Tone(V(Wave::Saw, Note(-2), Note(-26), 0.85f, 0.7f, 1300, 2.0f, 0.01f));
  // Starts and ends 12 semitones below the saw (-14 against -2, -38 against -26) over the same
  // time, so it stays an octave under it for the whole slide.
  s.MixInto(out, s.Tone(V(Wave::Square, Note(-14), Note(-38), 0.85f, 0.35f, 700, 2.0f, 0.01f)), 0);
  s.MixInto(out, s.Tone(V(Wave::Sine, 90, 40, 0.3f, 0.8f, 0, 5)), 0.75f);
  return out;
}

Samples Coin(Synth& s) {
  Samples out = s.Tone(V(Wave::Triangle, Note(15), Note(15), 0.06f, 0.8f, 0, 3));
  // Five semitones above the first note; it enters 0.015 s before that one ends, so there is no
  // gap between them.
  s.MixInto(out, s.Tone(V(Wave::Triangle, Note(20), Note(20), 0.14f, 1, 0, 5)), 0.045f);
  return out;
}

Samples Beep(Synth& s, float hz, float seconds) {
  Samples out = s.Tone(V(Wave::Sine, hz, hz, seconds, 1, 0, 4));
  // An octave above the main tone, quieter and 30% shorter, so the end of the beep is the plain
  // sine.
  s.MixInto(out, s.Tone(V(Wave::Triangle, hz * 2, hz * 2, seconds * 0.7f, 0.25f, 0, 5)), 0);
  return out;
}

// Notes (semitones from A4) one after the other, `gap` seconds apart, the
// last one held longer.
Samples Tune(Synth& s, std::initializer_list<int> notes, float gap, Wave wave, float lowpass) {
  Samples out;
  float at = 0;
  size_t i = 0;
  for (int n : notes) {
    const bool last = ++i == notes.size();
    // A note lasts 1.6 gaps and so rings into the next. With a gap of 0.11 s, four notes start at
    // 0, 0.11, 0.22 and 0.33 s; the first three last 0.176 s and the last 0.7 s, ending at 1.03 s.
    s.MixInto(out, s.Tone(V(wave, Note(n), Note(n), last ? 0.7f : gap * 1.6f, 0.8f, lowpass, last ? 3 : 4)), at);
    at += gap;
  }
  return out;
}

Samples Tap(Synth& s) {
  Samples out = s.Tone(V(Wave::Sine, 1900, 1100, 0.035f, 1, 0, 5, 0.001f));
  s.MixInto(out, s.Tone(V(Wave::Noise, 0, 0, 0.012f, 0.25f, 5000, 6, 0.001f)), 0);
  return out;
}

// `part` added at `at` samples into the loop, what runs past its end
// coming round to its start.
void MixLooped(Samples& loop, const Samples& part, size_t at, float gain) {
  // `loop` must already have its full length: an empty one would make this a division by zero.
  size_t k = at % loop.size();
  for (float x : part) {
    loop[k] += x * gain;
    if (++k == loop.size()) k = 0;
  }
}

Samples Music(Synth& s) {
  const double beat = 60.0 / SoundBank::kMusicBeatsPerMinute;
  const int beats = SoundBank::kMusicBars * 4;
  // At 112 beats a minute, 16 beats last about 8.57 s, which is 378000 samples at 44100 Hz. The
  // length is a whole number of beats, so the rhythm carries on across the seam.
  Samples loop(size_t(std::lround(beat * beats * s.Rate())), 0.0f);
  // Each position is rounded from the loop's start, not added up from rounded beats, so rounding
  // errors do not pile up.
  auto at = [&](double beatsIn) { return size_t(std::lround(beatsIn * beat * s.Rate())); };
  // A minor, F, C, G: one chord a bar (semitones from A4).
  const int roots[SoundBank::kMusicBars] = {-12, -16, -9, -14};
  const int chords[SoundBank::kMusicBars][3] = {{0, 3, 7}, {-4, 0, 3}, {-9, -5, -2}, {-2, 2, 5}};
  // Each bar repeats its notes: every tone is made once and laid in where
  // it sounds.
  const Samples tick = s.Tone(V(Wave::Noise, 0, 0, 0.025f, 0.12f, 7000, 8, 0.001f));
  const Samples offTick = s.Tone(V(Wave::Noise, 0, 0, 0.02f, 0.07f, 7000, 8, 0.001f));
  for (int bar = 0; bar < SoundBank::kMusicBars; ++bar) {
    auto bassOf = [&](int semitones) {
      return s.Tone(V(Wave::Triangle, Note(semitones), Note(semitones), float(beat * 0.9), 0.9f, 500, 4));
    };
    // The bass lies an octave under the listed root, and the fifth 7 semitones above that bass
    // note (-12 + 7 = -5). In the first bar these are 110 Hz and about 165 Hz.
    const Samples root = bassOf(roots[bar] - 12), fifth = bassOf(roots[bar] - 5);
    Samples chord;
    for (int n : chords[bar])
      s.MixInto(chord, s.Tone(V(Wave::Triangle, Note(n), Note(n), float(beat * 0.45), 0.22f, 2400, 6)), 0);
    for (int b = 0; b < 4; ++b) {
      const double t = bar * 4 + b;
      // The root sounds on the first three beats, the fifth on the last.
      MixLooped(loop, b == 3 ? fifth : root, at(t), 1);
      // The chord plucked on the off-beat, a soft tick on every eighth.
      MixLooped(loop, chord, at(t + 0.5), 1);
      MixLooped(loop, tick, at(t), 1);
      MixLooped(loop, offTick, at(t + 0.5), 1);
    }
  }
  return loop;
}

}  // namespace

const char* SoundName(Sound s) {
  switch (s) {
    case Sound::Push: return "Push";
    case Sound::Hit: return "Hit";
    case Sound::ArmBreak: return "ArmBreak";
    case Sound::Fall: return "Fall";
    case Sound::KillFall: return "KillFall";
    case Sound::PlayerFall: return "PlayerFall";
    case Sound::Coin: return "Coin";
    case Sound::Ready: return "Ready";
    case Sound::Go: return "Go";
    case Sound::Won: return "Won";
    case Sound::Lost: return "Lost";
    case Sound::Tap: return "Tap";
    case Sound::Music: return "Music";
    // Count is no sound; it and values outside the enum end at "?".
    case Sound::Count: break;
  }
  return "?";
}

SoundBank::SoundBank(int rate) {
  Synth s(rate);
  // Read back from the synth, so that Seconds() divides by the rate the samples were made at.
  rate_ = s.Rate();
  // A Sound without a call to `set` below would keep an empty sample list.
  auto set = [&](Sound id, Samples samples) {
    Synth::Normalize(samples, id == Sound::Music ? kMusicPeak : kEffectPeak);
    sounds_[size_t(id)] = std::move(samples);
  };
  set(Sound::Push, Push(s));
  set(Sound::Hit, Hit(s));
  set(Sound::ArmBreak, ArmBreak(s));
  set(Sound::Fall, Whistle(s, 800, 230));
  set(Sound::KillFall, KillFall(s));
  set(Sound::PlayerFall, PlayerFall(s));
  set(Sound::Coin, Coin(s));
  set(Sound::Ready, Beep(s, Note(7), 0.14f));
  set(Sound::Go, Beep(s, Note(19), 0.38f));
  set(Sound::Won, Tune(s, {3, 7, 10, 15}, 0.11f, Wave::Triangle, 0));
  set(Sound::Lost, Tune(s, {-2, -3, -4, -5}, 0.24f, Wave::Saw, 1400));
  set(Sound::Tap, Tap(s));
  set(Sound::Music, Music(s));
}
