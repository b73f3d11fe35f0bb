/*
 * Renders one voice at a time into a buffer of floats, then layers and levels such buffers. Only
 * noise voices advance the generator, so the order in which they are made decides their samples.
 * Sums in MixInto are not clamped; Normalize scales the finished mix to a chosen peak.
 */
#include "audio/Synth.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kTau = 6.283185307179586;
constexpr float kFadeOut = 0.004f;  // seconds at the end of every voice
}  // namespace

Synth::Synth(int rate, uint64_t seed) : rate_(std::max(8000, rate)), noise_(seed) {}

size_t Synth::Length(float seconds) const {
  // Negated so that NaN gives 0 too, as negative lengths do.
  if (!(seconds > 0)) return 0;
  return size_t(std::lround(double(seconds) * rate_));
}

Synth::Samples Synth::Tone(const Voice& v) {
  const size_t n = Length(v.seconds);
  Samples out(n, 0.0f);
  if (n == 0) return out;
  // At least 1 Hz, so the ratio taken for the sweep stays finite and above zero.
  const double from = std::max(1.0f, v.fromHz), to = std::max(1.0f, v.toHz);
  const double attack = std::max(1.0, double(v.attack) * rate_);
  const double fade = std::max(1.0, double(kFadeOut) * rate_);
  // One-pole low-pass: y += a (x - y).
  const double a = v.lowpass > 0 ? 1.0 - std::exp(-kTau * v.lowpass / rate_) : 1.0;
  // Pitch and level move by a constant factor per sample: the sweep is
  // exponential, and so is the decay after the attack.
  const double sweep = std::pow(to / from, 1.0 / double(n));
  const double decay = std::exp(-double(v.curve) / double(n));
  double step = from / rate_, level = 1, phase = 0, y = 0;
  for (size_t i = 0; i < n; ++i) {
    phase += step;
    // A pitch above the sample rate steps more than one cycle, so whole cycles are dropped, not
    // just one.
    if (phase >= 1) phase -= std::floor(phase);
    step *= sweep;
    double x = 0;
    switch (v.wave) {
      case Wave::Sine: x = std::sin(kTau * phase); break;
      case Wave::Triangle: x = 4 * std::abs(phase - 0.5) - 1; break;
      case Wave::Square: x = phase < 0.5 ? 1 : -1; break;
      case Wave::Saw: x = 2 * phase - 1; break;
      case Wave::Noise: x = noise_.Range(-1.0f, 1.0f); break;
    }
    y += a * (x - y);
    double env = 1;
    if (double(i) < attack) {
      env = double(i) / attack;
    } else {
      env = level;
      level *= decay;
    }
    // Reaches 0 on the last sample, so the voice ends at exact silence; at 44100 Hz the fade
    // covers about 176 samples.
    const double left = double(n - 1 - i);
    if (left < fade) env *= left / fade;
    out[i] = float(std::clamp(y * env * v.gain, -1.0, 1.0));
  }
  return out;
}

void Synth::MixInto(Samples& into, const Samples& part, float atSeconds, float gain) const {
  const size_t at = Length(atSeconds);
  if (into.size() < at + part.size()) into.resize(at + part.size(), 0.0f);
  for (size_t i = 0; i < part.size(); ++i) into[at + i] += part[i] * gain;
}

float Synth::Peak(const Samples& s) {
  float p = 0;
  for (float x : s) p = std::max(p, std::abs(x));
  return p;
}

void Synth::Normalize(Samples& s, float peak) {
  const float p = Peak(s);
  // Silence would divide by zero below.
  if (p <= 0) return;
  const float k = peak / p;
  for (float& x : s) x *= k;
}
