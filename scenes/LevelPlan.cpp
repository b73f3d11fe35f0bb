#include "scenes/LevelPlan.h"

#include <algorithm>

LevelPlan LevelPlan::For(long long level) {
  LevelPlan p;
  p.level = int(std::clamp<long long>(level, 1, 1000000));
  const int past = p.level - 1;
  // One more computer fighter every four levels: 5 at level 1, 9 from
  // level 17 on.
  p.computerFighters = std::min(kMinFighters + past / 4, kMaxFighters);
  // The layouts take turns; level 1 is the plain square.
  static constexpr ArenaPlan::Layout kOrder[] = {ArenaPlan::Layout::Square, ArenaPlan::Layout::Round,
                                                 ArenaPlan::Layout::Ring, ArenaPlan::Layout::Islands};
  p.layout = kOrder[past % ArenaPlan::kLayoutCount];
  // Strength grows over the first twenty levels, then stays.
  const float ramp = float(std::min(past, 19)) / 19.0f;
  p.aiPush = 1.0f + 0.0f * ramp;
  p.aiSpeed = 1.0f + 0.0f * ramp;
  return p;
}
