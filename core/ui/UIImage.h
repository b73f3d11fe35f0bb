#pragma once
// A tinted quad filling the node's UIRect.

#include "core/math/Math.h"
#include "core/scene/Component.h"

class UIImage final : public Component {
  INKFIST_COMPONENT(UIImage)
 public:
  enum class Shape { Rect, RoundedRect, Circle };
  Rgba color{1, 1, 1, 1};
  Shape shape = Shape::Rect;
  float cornerRadius = 16;  // RoundedRect, in the node's units
  // Whether it catches the pointer (buttons under it get no click).
  bool raycastTarget = true;
};
