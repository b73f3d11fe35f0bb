#pragma once
// The scene's directional light: it shines along its node's +z. The first
// enabled light on an active node lights the scene; without one the
// renderer uses a soft default from above and behind the camera's left.

#include "core/math/Math.h"
#include "core/scene/Component.h"

class Light final : public Component {
  INKFIST_COMPONENT(Light)
 public:
  Rgba color{1.0f, 0.97f, 0.92f, 1};
  float intensity = 0.55f;
  // Ambient light from the sky (lighting upward faces) and from the ground
  // (downward faces); faces in between get a blend.
  Rgba ambientSky{0.62f, 0.66f, 0.74f, 1};
  Rgba ambientGround{0.40f, 0.38f, 0.40f, 1};
};
