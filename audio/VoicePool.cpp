/*
 * Slots are busy or free by their times alone: a voice ends when the caller's clock reaches its
 * end, with no call needed. Take picks a slot, fits the gain to the loudness the other live voices
 * leave, and only then writes the slot.
 */
#include "audio/VoicePool.h"

#include <algorithm>
#include <cmath>

VoicePool::VoicePool(int voices, int maxSame) : voices_(size_t(std::max(1, voices))), maxSame_(std::max(1, maxSame)) {}

VoicePool::Claim VoicePool::Take(Sound sound, float loudness, double seconds, double now, float budget) {
  // The negated tests turn NaN away as well.
  if (!(loudness > 0) || !std::isfinite(loudness) || !(seconds > 0)) return {};
  auto oldest = [&](auto&& pick) {
    int best = -1;
    for (int i = 0; i < Size(); ++i) {
      const Voice& v = voices_[size_t(i)];
      if (v.Live(now) && pick(v) && (best < 0 || v.start < voices_[size_t(best)].start)) best = i;
    }
    return best;
  };
  int slot = -1;
  // The cap comes before the search for a free slot, so a capped sound replaces its own oldest
  // voice even when others are idle.
  if (Playing(sound, now) >= maxSame_) slot = oldest([&](const Voice& v) { return v.sound == sound; });
  if (slot < 0)
    for (int i = 0; i < Size() && slot < 0; ++i)
      if (!voices_[size_t(i)].Live(now)) slot = i;
  if (slot < 0) slot = oldest([](const Voice&) { return true; });

  // The voice at `at` is left out because it would be replaced. With budget 1, others at 0.7 and
  // loudness 0.6, the gain is 0.3 / 0.6 = 0.5.
  auto gainOn = [&](int at) {
    float others = 0;
    for (int i = 0; i < Size(); ++i)
      if (i != at && voices_[size_t(i)].Live(now)) others += voices_[size_t(i)].loudness;
    return std::min(1.0f, std::max(0.0f, budget - others) / loudness);
  };
  float gain = gainOn(slot);
  // Too loud beside what plays: the oldest voice of the same sound makes
  // way when that lets the new one play louder (a burst moves on).
  if (gain < 1) {
    const int same = oldest([&](const Voice& v) { return v.sound == sound; });
    if (same >= 0 && same != slot) {
      const float g = gainOn(same);
      if (g > gain) {
        slot = same;
        gain = g;
      }
    }
  }
  // Returning before the write leaves the voice in the chosen slot playing.
  if (gain < kMinGain) return {};
  voices_[size_t(slot)] = Voice{sound, loudness * gain, now, now + seconds};
  return {slot, gain};
}

void VoicePool::Stop(int voice) {
  // An end equal to the start is no longer live from that start on; the -1 of a dropped claim is
  // ignored.
  if (voice >= 0 && voice < Size()) voices_[size_t(voice)].end = voices_[size_t(voice)].start;
}

void VoicePool::StopAll() {
  for (int i = 0; i < Size(); ++i) Stop(i);
}

float VoicePool::Loudness(double now) const {
  float sum = 0;
  for (const Voice& v : voices_)
    if (v.Live(now)) sum += v.loudness;
  return sum;
}

int VoicePool::Playing(double now) const {
  return int(std::count_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.Live(now); }));
}

int VoicePool::Playing(Sound sound, double now) const {
  return int(std::count_if(voices_.begin(), voices_.end(),
                           [&](const Voice& v) { return v.Live(now) && v.sound == sound; }));
}
