#pragma once
// A text label drawn inside the node's UIRect with the game's font.

#include <string>

#include "core/math/Math.h"
#include "core/scene/Component.h"

class UIText final : public Component {
  INKFIST_COMPONENT(UIText)
 public:
  enum class Align { Left, Center, Right };
  std::string text;
  float fontSize = 48;  // line height in the node's units
  Rgba color{1, 1, 1, 1};
  Align align = Align::Center;
  // Draw a dark outline so the text reads over any background.
  bool outline = false;
  Rgba outlineColor{0.08f, 0.1f, 0.16f, 0.9f};
  // Outline thickness as a fraction of fontSize (at most about 0.12).
  float outlineWidth = 0.08f;
  // A soft shadow below and to the right of the text.
  bool shadow = false;
  Rgba shadowColor{0, 0, 0, 0.35f};
  // Labels do not catch the pointer unless asked to.
  bool raycastTarget = false;
};
