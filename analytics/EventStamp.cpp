#include "analytics/EventStamp.h"

#include <climits>
#include <cstdio>
#include <random>

#include "core/platform/Log.h"
#include "core/platform/Platform.h"
#include "core/platform/Preferences.h"

namespace {
uint64_t EntropySeed() {
  uint64_t s = Random::ClockSeed();
  try {
    std::random_device rd;
    s ^= (uint64_t(rd()) << 32) ^ rd();
  } catch (...) {
    // No entropy source: the clock alone still differs per launch.
  }
  return s;
}

std::string Hex32(uint32_t v) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08x", unsigned(v));
  return buf;
}
}  // namespace

EventStamp::EventStamp(Preferences& prefs, uint64_t seed) : prefs_(prefs), random_(seed ? seed : EntropySeed()) {
  LoadOrMakeInstall();
  session_ = Hex32(uint32_t(random_.NextU64())) + Hex32(uint32_t(random_.NextU64()));
  next_ = prefs_.GetInt(kSeqKey, 1);
  if (next_ < 1) {
    // A damaged key cannot tell which numbers were used: number nothing
    // rather than risk handing one out again.
    Log::Warning("Analytics sequence in the preferences is out of range (" + std::to_string(next_) +
                 "); the install's events can no longer be numbered");
    exhausted_ = true;
  }
  blockEnd_ = next_;
}

void EventStamp::LoadOrMakeInstall() {
  bool have = true;
  for (int i = 0; i < 4; ++i) have = have && prefs_.HasKey(InstallKey(i));
  std::string id;
  if (have) {
    for (int i = 0; i < 4; ++i) id += Hex32(uint32_t(prefs_.GetInt(InstallKey(i))));
    // All zero is what a wiped store reads as: not an id we hand out.
    if (id != std::string(32, '0')) {
      install_ = id;
      return;
    }
    id.clear();
  }
  uint32_t parts[4];
  do {
    for (uint32_t& p : parts) p = uint32_t(random_.NextU64());
  } while ((parts[0] | parts[1] | parts[2] | parts[3]) == 0);
  for (int i = 0; i < 4; ++i) {
    prefs_.SetInt(InstallKey(i), int(int32_t(parts[i])));
    id += Hex32(parts[i]);
  }
  install_ = id;
}

std::optional<EventStamp::Stamp> EventStamp::Next() {
  if (exhausted_) return std::nullopt;
  if (next_ >= blockEnd_) {
    if (next_ > INT_MAX - kBlock) {
      exhausted_ = true;
      Log::Warning("Analytics sequence numbers have run out for this install; events are no longer kept");
      return std::nullopt;
    }
    blockEnd_ = next_ + kBlock;
    prefs_.SetInt(kSeqKey, int(blockEnd_));
  }
  return Stamp{install_, next_++, session_, Platform::Version()};
}
