#pragma once
// What the level number makes of a level: how many computer fighters it
// has (one more every five levels, from 5 up to 9; one fewer on the ring,
// whose hole is more edge to fall from), the arena's layout, and the
// computer fighters' strength. The rules of a level stay
// the same at every number; only its content changes.

#include "arena/ArenaPlan.h"

struct LevelPlan {
  int level = 1;  // as shown, 1-based
  int computerFighters = 5;
  ArenaPlan::Layout layout = ArenaPlan::Layout::Square;
  // Multipliers of the computer fighters' push force and walking speed.
  float aiPush = 1;
  float aiSpeed = 1;

  // The plan of level `level` (as shown; anything below 1 is level 1).
  static LevelPlan For(long long level);
  static constexpr int kMinFighters = 5, kMaxFighters = 9;
};
