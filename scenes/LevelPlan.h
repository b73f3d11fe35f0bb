#pragma once
// What the level number makes of a level: how many computer fighters it
// has (4 on the first seven levels, 5 up to level 19, 6 from level 20 and
// one more every five levels after, up to 9; never fewer than 5 on the
// ring), the arena's layout, and the computer fighters' strength (from
// five fighters on, their shove grows a little each level between two
// counts). The rules of a level stay the same at every
// number; only its content changes.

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
  // The computer fighters' shove on the levels where the player learns to
  // draw; after them, on the first level of each count, its growth per
  // level after it, and its ceiling.
  static constexpr float kPushLearning = 0.78f;
  static constexpr float kPushFirst = 0.8f, kPushPerLevel = 0.015f, kPushMost = 1.05f;
};
