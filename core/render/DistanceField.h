#pragma once
// A glyph outline turned into the signed-distance bitmap the font atlas
// stores. The outline is given in baked pixels, y up, as contours of lines
// and curves (curves are flattened finely enough that the field does not
// change); each contour closes itself. Inside is where the non-zero
// winding rule says so, so overlapping contours fill as one shape.
//
// Rendering is bounded: the caller passes a budget of work (pixel and
// crossing tests), and a shape that needs more, or whose box is larger than
// allowed, renders nothing and reports failure. Outlines from damaged font
// files cannot stall the game that way.

#include <cstdint>
#include <vector>

#include "core/math/Math.h"

class DistanceField {
 public:
  struct Bitmap {
    int width = 0, height = 0;  // 0 for a shape with no area
    int left = 0;               // pixel column of the first texel, from the pen
    int top = 0;                // pixel row of the first texel, y down from the baseline
    std::vector<uint8_t> texels;  // row 0 (the top) first
  };
  struct Style {
    int padding = 6;          // texels of field around the shape's box
    float onEdge = 128;       // texel value on the outline
    float perPixel = 128.0f / 6.0f;  // change of the value per pixel of distance, larger inside
  };

  void MoveTo(Vec2 p);
  void LineTo(Vec2 p);
  void QuadTo(Vec2 control, Vec2 p);
  void CubicTo(Vec2 c1, Vec2 c2, Vec2 p);
  // One directed edge outside any contour, for shapes traced edge by edge:
  // the caller's edges must form closed loops, filled side on the left.
  void Edge(Vec2 a, Vec2 b);

  // Line segments after flattening; a shape stops growing at kMaxSegments
  // and then never renders.
  size_t Segments() const { return segments_.size(); }
  static constexpr size_t kMaxSegments = 1 << 16;

  // Renders the field into `out`; false (and `out` empty) when the box
  // exceeds `maxSide` pixels a side, a point is not finite, the shape grew
  // too large, or the work exceeds `budget`. The budget is charged with the
  // work done either way.
  bool Render(const Style& style, int maxSide, int64_t& budget, Bitmap& out) const;

 private:
  struct Segment {
    Vec2 a, b;
  };
  void Close();
  void Add(Vec2 p);

  std::vector<Segment> segments_;
  Vec2 start_{0}, pen_{0};
  bool open_ = false;
  bool usable_ = true;  // every point finite, no more than kMaxSegments
  float minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;  // every point given, controls included
  bool any_ = false;
};
