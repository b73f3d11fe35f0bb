#include "scenes/LevelPlan.h"

#include <algorithm>

LevelPlan LevelPlan::For(long long level) {
  LevelPlan p;
  p.level = int(std::clamp<long long>(level, 1, 1000000));
  const int past = p.level - 1;
  // One more computer fighter every five levels: 5 at level 1, 9 from
  // level 21 on.
  p.computerFighters = std::min(kMinFighters + past / 5, kMaxFighters);
  // The first levels keep to the open layouts; from level 4 on all four
  // take turns.
  using L = ArenaPlan::Layout;
  static constexpr L kFirst[] = {L::Square, L::Round, L::Square};
  static constexpr L kCycle[] = {L::Islands, L::Ring, L::Square, L::Round};
  p.layout = past < 3 ? kFirst[past] : kCycle[(past - 3) % ArenaPlan::kLayoutCount];
  // The ring has more edge to fall from (its hole): one computer fighter
  // fewer, never below the first level's five.
  if (p.layout == L::Ring) p.computerFighters = std::max(p.computerFighters - 1, kMinFighters);
  // The fighter count and the layouts are the climb; the computer
  // fighters' shove stays below the builder's own at every level, so a
  // level-one arena is a fair fight for a fair stroke.
  p.aiPush = 0.8f;
  p.aiSpeed = 1;
  return p;
}
