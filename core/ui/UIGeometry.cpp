/*
 * Turns the elements that UILayer::Collect returns into plain triangle lists, one for the screen
 * and one for world canvases. Build picks the matrix and list for an element, Image and Text work
 * out quads in the node's own units, and Emit transforms them and appends six vertices per quad.
 * Nothing is sorted or cleared here, so append order is draw order and a caller reusing the lists
 * empties them first.
 */
#include "core/ui/UIGeometry.h"

#include <algorithm>

#include "core/render/Font.h"
#include "core/scene/Scene.h"
#include "core/ui/UIImage.h"
#include "core/ui/UILayer.h"
#include "core/ui/UIRect.h"
#include "core/ui/UIText.h"

namespace UIGeometryBuilder {
namespace {

struct Corner {
  Vec2 local;  // in the element's units, where the vertex sits
  Vec2 uv;
  Rgba color;
};

// Two triangles over the four corners given counter-clockwise from the
// bottom-left.
void Emit(const Mat4& m, const Corner (&c)[4], Vec4 shape, Rgba edge, float edgeWidth, std::vector<UIVertex>& out) {
  static const int order[6] = {0, 1, 2, 0, 2, 3};
  for (int i : order) {
    UIVertex v;
    v.position = Vec3(m * Vec4(c[i].local, 0, 1));
    v.uv = c[i].uv;
    v.color = c[i].color;
    v.shape = shape;
    v.edgeColor = edge;
    v.edgeWidth = edgeWidth;
    out.push_back(v);
  }
}

// Screen layer: the node's matrix. World canvases: the node's matrix seen
// in a mirror through the canvas's yz plane, so the face is on +z.
Mat4 DrawMatrix(const UILayer::Element& e) {
  Mat4 m = e.node->LocalToWorld();
  if (!e.worldCanvas) return m;
  Mat4 c = e.worldCanvas->Node().LocalToWorld();
  // Read from right to left, this goes node to world, world to canvas, flips x there and returns
  // to world: a point at canvas (3, 1, 0) comes out at (-3, 1, 0).
  return c * glm::scale(Mat4(1), Vec3(-1, 1, 1)) * glm::inverse(c) * m;
}

void Image(const UILayer::Element& e, const Mat4& m, std::vector<UIVertex>& out) {
  const UIImage& img = *e.image;
  Vec2 mn, mx;
  UILayer::LocalBox(*e.node, Vec2(100), mn, mx);
  Vec2 size = mx - mn;
  // Written as a negated test so that a NaN size is dropped too; a zero height would divide by
  // zero in the gradient below.
  if (!(std::fabs(size.x) > 0 && std::fabs(size.y) > 0)) return;
  Vec2 half = glm::abs(size) * 0.5f, centre = (mn + mx) * 0.5f;
  float radius = 0;
  if (img.shape == UIImage::Shape::Circle) radius = std::min(half.x, half.y);
  if (img.shape == UIImage::Shape::RoundedRect) radius = std::clamp(img.cornerRadius, 0.0f, std::min(half.x, half.y));
  // Grow the quad by about a pixel so the anti-aliased edge is not cut.
  float px = std::max(math::ScaleOf(m).x, 1e-6f);
  // One pixel in node units: at 2 pixels per unit the quad grows by 0.5 on each side. World units
  // have no fixed pixel size, so those quads are not grown.
  float grow = e.worldCanvas ? 0.0f : 1.0f / px;
  Rgba top = img.color;
  Rgba bottom = img.bottomColor.a > 0 ? img.bottomColor : img.color;
  float y0 = mn.y - grow, y1 = mx.y + grow;
  // The clamp holds the grown rim at the end colours: for a box from 0 to 100 grown by 1, y = -1
  // gives -0.01 and so the bottom colour.
  auto at = [&](float y) { return glm::mix(bottom, top, std::clamp((y - mn.y) / (mx.y - mn.y), 0.0f, 1.0f)); };
  Corner c[4] = {
      {{mn.x - grow, y0}, {mn.x - grow - centre.x, y0 - centre.y}, at(y0)},
      {{mx.x + grow, y0}, {mx.x + grow - centre.x, y0 - centre.y}, at(y0)},
      {{mx.x + grow, y1}, {mx.x + grow - centre.x, y1 - centre.y}, at(y1)},
      {{mn.x - grow, y1}, {mn.x - grow - centre.x, y1 - centre.y}, at(y1)},
  };
  Emit(m, c, Vec4(kShape, half.x, half.y, radius), img.borderColor, std::max(0.0f, img.borderWidth), out);
}

void Text(const UILayer::Element& e, const Mat4& m, const Font& font, std::vector<UIVertex>& out) {
  const UIText& t = *e.text;
  if (t.text.empty() || !(t.fontSize > 0)) return;
  Vec2 mn, mx;
  UILayer::LocalBox(*e.node, Vec2(0), mn, mx);
  float alignX = t.align == UIText::Align::Left ? 0.0f : t.align == UIText::Align::Right ? 1.0f : 0.5f;
  auto quads = font.Layout(t.text, t.fontSize, alignX, mn, mx);
  float outline = 0;
  if (t.outline) {
    // outlineWidth is a fraction of the baked line height: 0.1 of a 50 pixel line is 5 atlas
    // pixels, which the next line converts to distance units.
    float atlasPx = std::clamp(t.outlineWidth, 0.0f, 0.2f) * font.BakedLineHeight();
    outline = std::min(0.42f, atlasPx * font.DistancePerPixel());
  }
  auto emit = [&](Vec2 offset, Rgba color, Rgba edge, float edgeWidth) {
    for (const auto& q : quads) {
      Corner c[4] = {
          {q.min + offset, q.uvMin, color},
          {{q.max.x + offset.x, q.min.y + offset.y}, {q.uvMax.x, q.uvMin.y}, color},
          {q.max + offset, q.uvMax, color},
          {{q.min.x + offset.x, q.max.y + offset.y}, {q.uvMin.x, q.uvMax.y}, color},
      };
      Emit(m, c, Vec4(kText, 0, 0, 0), edge, edgeWidth, out);
    }
  };
  // The shadow goes into the list before the glyphs so that they cover it.
  if (t.shadow) {
    Rgba s = t.shadowColor;
    float off = t.fontSize * 0.06f;
    // A wide soft edge: the shadow is the glyph grown and blurred.
    emit(Vec2(off, -off), s, s, std::min(0.42f, outline + 0.15f));
  }
  emit(Vec2(0), t.color, t.outlineColor, outline);
}

}  // namespace

void Build(const Scene& scene, const Font* font, UIGeometry& out) {
  for (const UILayer::Element& e : UILayer::Collect(scene)) {
    Mat4 m = DrawMatrix(e);
    auto& list = e.worldCanvas ? out.world : out.screen;
    if (e.image) Image(e, m, list);
    if (e.text && font) Text(e, m, *font, list);
  }
}

// Positions are already pixels, hence the identity matrix; uv is measured from the centre, so 1000
// x 500 gives corners at ±500 and ±250.
void FullScreen(Vec2 s, Rgba bottom, Rgba top, int kind, std::vector<UIVertex>& out) {
  Vec2 half = s * 0.5f;
  Corner c[4] = {
      {{0, 0}, -half, bottom},
      {{s.x, 0}, {half.x, -half.y}, bottom},
      {{s.x, s.y}, half, top},
      {{0, s.y}, {-half.x, half.y}, top},
  };
  Emit(Mat4(1), c, Vec4(float(kind), half.x, half.y, 0), Rgba(0), 0, out);
}

}  // namespace UIGeometryBuilder
