#pragma once
// The user interface turned into triangles, ready for the renderer: one
// list for the screen layer (pixels, origin bottom-left) and one for
// world-space canvases (world units), each in draw order.

#include <vector>

#include "core/math/Math.h"

class Font;
class Scene;

struct UIVertex {
  Vec3 position{0};
  // Shapes: the point relative to the shape's centre, in the element's
  // units. Text: the atlas uv.
  Vec2 uv{0};
  Rgba color{1};
  // x: kind (0 shape, 1 text, 2 vignette); y, z: half size; w: corner radius.
  Vec4 shape{0};
  // Shapes: the border colour; text: the outline colour.
  Rgba edgeColor{0};
  // Shapes: border width in the element's units; text: outline width in
  // atlas distance units.
  float edgeWidth = 0;
};

struct UIGeometry {
  std::vector<UIVertex> screen;
  std::vector<UIVertex> world;
  void Clear() {
    screen.clear();
    world.clear();
  }
};

namespace UIGeometryBuilder {
enum Kind { kShape = 0, kText = 1, kVignette = 2 };

// Every image and label of the scene, in hierarchy order. `font` may be
// null: labels are then skipped.
void Build(const Scene& scene, const Font* font, UIGeometry& out);

// A screen-filling quad: a vertical blend from `bottom` to `top` (the sky),
// or with kind kVignette a darkening toward the corners of `strength`.
void FullScreen(Vec2 screen, Rgba bottom, Rgba top, int kind, std::vector<UIVertex>& out);
}  // namespace UIGeometryBuilder
