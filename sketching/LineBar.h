#pragma once
// The bar image both drawing panels lay their strokes with.

#include "core/math/Math.h"

class UIImage;

class LineBar {
 public:
  // Lays `line` as a bar from `a` to `b` (screen pixels), `width` thick,
  // reaching 5 pixels past each end so neighbouring bars overlap. A bar
  // whose placement is not finite is left as it was.
  static void Lay(UIImage& line, Vec2 a, Vec2 b, float width);
};
