#pragma once
// The strokes a balance run can pin the bot to: one table of named shapes,
// each a list of panel points in sketch units (one unit is one of the
// panel's steps, before the bot's own size jitter) and the finger's speed
// along them. The bot draws them through the panel as it draws library
// sketches, so the panel's spacing and point limit shape the arm.
//
// Two names are not strokes: "library" draws the packaged sketches (the
// bot's everyday play) and "none" never draws.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/math/Math.h"

struct BotShape {
  enum class Kind { Library, None, Stroke };
  std::string_view name;
  Kind kind = Kind::Stroke;
  std::vector<Vec2> points;
  // Path points the finger passes per frame; 0 takes the bot's own pace
  // and rests at the end until the panel has caught up. A shape with a pace
  // of its own is a flick: the finger lifts the frame it arrives.
  float pointsPerFrame = 0;
};

namespace BotShapes {
// Every shape, in the order a balance table lists them.
const std::vector<BotShape>& All();
// The shape called `name`, or none.
const BotShape* Find(std::string_view name);
// "zigzag, bar, ...": the names, for help and error messages.
std::string Names();
}  // namespace BotShapes
