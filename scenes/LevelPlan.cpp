#include "scenes/LevelPlan.h"

#include <algorithm>

namespace {

// Five computer fighters on the first levels: the first seven are where
// the player learns to draw (a soft shove), from level 8 the shove climbs;
// six from level 20, then one more every five levels up to nine.
constexpr int kClimbFrom = 8, kSixFrom = 20, kLevelsPerFighter = 5;

}  // namespace

LevelPlan LevelPlan::For(long long level) {
  LevelPlan p;
  p.level = int(std::clamp<long long>(level, 1, 1000000));
  const int past = p.level - 1;
  // The fighter count is the coarse step of the climb: each one more is a
  // much harder fight than any shove.
  int first = 1;  // the first level with this many
  if (p.level < kSixFrom) {
    p.computerFighters = kMinFighters;
    first = p.level < kClimbFrom ? 1 : kClimbFrom;
  } else {
    const int more = (p.level - kSixFrom) / kLevelsPerFighter;
    p.computerFighters = std::min(kMinFighters + 1 + more, kMaxFighters);
    first = kSixFrom + std::min(more, kMaxFighters - kMinFighters - 1) * kLevelsPerFighter;
  }
  // The first levels keep to the open layouts; from level 4 on all four
  // take turns.
  using L = ArenaPlan::Layout;
  static constexpr L kFirst[] = {L::Square, L::Round, L::Square};
  static constexpr L kCycle[] = {L::Islands, L::Square, L::Ring, L::Round};
  p.layout = past < 3 ? kFirst[past] : kCycle[(past - 3) % ArenaPlan::kLayoutCount];
  // The fine step: from five fighters on, the computer fighters shove a
  // little harder each level until the next count, from below the
  // builder's own (a fair fight for a fair stroke) to a shove that throws
  // the player further. Much softer would not help the player: weak shoves
  // leave the crowd standing instead of knocking each other out. The
  // levels where the player learns to draw keep one soft shove.
  const bool learning = p.level < kClimbFrom;
  int climb = learning ? 0 : p.level - first;
  // The ring has more edge to fall from (its hole): its shove climbs at
  // half the pace.
  if (p.layout == L::Ring) climb /= 2;
  const bool soft = learning;
  p.aiPush = soft ? kPushLearning : std::min(kPushFirst + kPushPerLevel * float(climb), kPushMost);
  p.aiSpeed = 1;
  return p;
}
