#pragma once
// Soft round quads in world space, drawn in one call per batch: blob
// shadows on the ground, sparks in the air. The owner rewrites `quads`
// whenever it likes (clear and refill keeps the vector's storage, so a
// steady stream allocates nothing); the renderer reads them when it draws.
//
// Each quad spans center ± u ± v and fades from its colour in the middle
// to nothing at the rim of the ellipse inscribed in it, over the outer
// `softness` share of the radius. Colours are straight (not premultiplied).
// Batches are depth-tested and never write depth:
// - Surface batches draw right after the opaque world, before anything
//   transparent, blended over it and pulled toward the camera so that a
//   quad lying on a face never fights it for depth.
// - Effects batches draw after the transparent world, before world labels.

#include <vector>

#include "core/math/Math.h"
#include "core/scene/Component.h"

class QuadBatch final : public Component {
  INKFIST_COMPONENT(QuadBatch)
 public:
  enum class Layer { Surface, Effects };
  enum class Blend { Alpha, Additive };
  struct Quad {
    Vec3 center{0};
    Vec3 u{0.5f, 0, 0};
    Vec3 v{0, 0, 0.5f};
    Rgba color{1, 1, 1, 1};
  };

  std::vector<Quad> quads;
  Layer layer = Layer::Effects;
  Blend blend = Blend::Alpha;
  float softness = 0.6f;  // 0: a hard-edged disc; 1: fades from the very middle
};
