#pragma once
// A tinted quad filling the node's UIRect (100 x 100 around the node when
// it has none). A circle in a non-square rectangle becomes a pill.

#include "core/math/Math.h"
#include "core/scene/Component.h"

class UIImage final : public Component {
  INKFIST_COMPONENT(UIImage)
 public:
  enum class Shape { Rect, RoundedRect, Circle };
  Rgba color{1, 1, 1, 1};
  Shape shape = Shape::Rect;
  float cornerRadius = 16;  // RoundedRect, in the node's units
  // A border drawn inside the edge, in the node's units (0: none).
  float borderWidth = 0;
  Rgba borderColor{1, 1, 1, 1};
  // A second colour for the bottom edge: the fill blends from `color` at
  // the top to it (alpha 0 in it: no gradient).
  Rgba bottomColor{0, 0, 0, 0};
  // Whether it catches the pointer (buttons under it get no click).
  bool raycastTarget = true;
};
