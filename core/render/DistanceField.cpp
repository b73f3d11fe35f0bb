#include "core/render/DistanceField.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kFlatness = 1.0f / 64;  // largest gap between a curve and its chords, pixels
constexpr int kMaxPieces = 256;         // chords per curve
constexpr float kMaxCoordinate = 1e6f;  // pixels; anything beyond is a broken outline

int Pieces(float secondDifference, float factor) {
  if (!(secondDifference >= 0) || !std::isfinite(secondDifference)) return 1;
  float n = std::ceil(std::sqrt(secondDifference * factor / kFlatness));
  return std::clamp(int(std::min(n, float(kMaxPieces))), 1, kMaxPieces);
}

}  // namespace

void DistanceField::Add(Vec2 p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) usable_ = false;
  if (!any_) {
    minX_ = maxX_ = p.x;
    minY_ = maxY_ = p.y;
    any_ = true;
  } else {
    minX_ = std::min(minX_, p.x);
    maxX_ = std::max(maxX_, p.x);
    minY_ = std::min(minY_, p.y);
    maxY_ = std::max(maxY_, p.y);
  }
}

void DistanceField::Edge(Vec2 a, Vec2 b) {
  Add(a);
  Add(b);
  if (segments_.size() >= kMaxSegments) {
    usable_ = false;
    return;
  }
  segments_.push_back({a, b});
}

void DistanceField::Close() {
  if (open_ && pen_ != start_) Edge(pen_, start_);
  open_ = false;
}

void DistanceField::MoveTo(Vec2 p) {
  Close();
  Add(p);
  start_ = pen_ = p;
  open_ = true;
}

void DistanceField::LineTo(Vec2 p) {
  if (!open_) MoveTo(pen_);
  if (p != pen_) Edge(pen_, p);
  pen_ = p;
}

void DistanceField::QuadTo(Vec2 c, Vec2 p) {
  if (!usable_) return;  // never renders: spare the flattening
  if (!open_) MoveTo(pen_);
  Add(c);
  Vec2 p0 = pen_;
  // A quadratic's chords stray by a quarter of its second difference over n².
  int n = Pieces(glm::length(p0 - 2.0f * c + p), 0.25f);
  for (int i = 1; i <= n; ++i) {
    float t = float(i) / float(n), u = 1 - t;
    LineTo(i == n ? p : u * u * p0 + 2 * u * t * c + t * t * p);
  }
}

void DistanceField::CubicTo(Vec2 c1, Vec2 c2, Vec2 p) {
  if (!usable_) return;
  if (!open_) MoveTo(pen_);
  Add(c1);
  Add(c2);
  Vec2 p0 = pen_;
  float dd = std::max(glm::length(p0 - 2.0f * c1 + c2), glm::length(c1 - 2.0f * c2 + p));
  int n = Pieces(dd, 0.75f);
  for (int i = 1; i <= n; ++i) {
    float t = float(i) / float(n), u = 1 - t;
    LineTo(i == n ? p : u * u * u * p0 + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * p);
  }
}

bool DistanceField::Render(const Style& style, int maxSide, int64_t& budget, Bitmap& out) const {
  out = Bitmap{};
  // Contours still open count as closed, the way fonts draw them.
  std::vector<Segment> segs = segments_;
  if (open_ && pen_ != start_) segs.push_back({pen_, start_});
  if (!usable_ || segs.size() > kMaxSegments) return false;
  if (!any_ || segs.empty()) return true;
  for (float v : {minX_, maxX_, minY_, maxY_})
    if (std::fabs(v) > kMaxCoordinate) return false;

  // The shape's whole-pixel box, rows counted downwards from the baseline.
  int x0 = int(std::floor(minX_)), x1 = int(std::ceil(maxX_));
  int y0 = int(std::floor(-maxY_)), y1 = int(std::ceil(-minY_));
  if (x1 - x0 > maxSide || y1 - y0 > maxSide) return false;
  if (x0 == x1 || y0 == y1) return true;
  x0 -= style.padding;
  y0 -= style.padding;
  x1 += style.padding;
  y1 += style.padding;
  const int w = x1 - x0, h = y1 - y0;

  // Texel (c, r) samples the point (c + 0.5, r + 0.5) of this frame.
  for (Segment& s : segs) {
    s.a = Vec2(s.a.x - float(x0), -s.a.y - float(y0));
    s.b = Vec2(s.b.x - float(x0), -s.b.y - float(y0));
  }

  // Past `reach` every texel is clamped anyway, so distances stop there.
  const float reach = std::max(style.onEdge, 255 - style.onEdge) / style.perPixel + 1;
  std::vector<float> dist2(size_t(w) * size_t(h), reach * reach);
  for (const Segment& s : segs) {
    int c0 = std::max(0, int(std::floor(std::min(s.a.x, s.b.x) - reach)));
    int c1 = std::min(w - 1, int(std::ceil(std::max(s.a.x, s.b.x) + reach)));
    int r0 = std::max(0, int(std::floor(std::min(s.a.y, s.b.y) - reach)));
    int r1 = std::min(h - 1, int(std::ceil(std::max(s.a.y, s.b.y) + reach)));
    if (c0 > c1 || r0 > r1) continue;
    budget -= int64_t(c1 - c0 + 1) * int64_t(r1 - r0 + 1);
    if (budget < 0) return false;
    // Plain floats: this loop is most of a font's baking time.
    const float ax = s.a.x, ay = s.a.y, dx = s.b.x - ax, dy = s.b.y - ay;
    const float len2 = dx * dx + dy * dy, inv = len2 > 0 ? 1 / len2 : 0;
    for (int r = r0; r <= r1; ++r) {
      float* row = &dist2[size_t(r) * size_t(w)];
      const float py = float(r) + 0.5f - ay;
      for (int c = c0; c <= c1; ++c) {
        const float px = float(c) + 0.5f - ax;
        const float t = std::clamp((px * dx + py * dy) * inv, 0.0f, 1.0f);
        const float qx = px - t * dx, qy = py - t * dy;
        row[c] = std::min(row[c], qx * qx + qy * qy);
      }
    }
  }

  // Inside or out: the winding number of each texel's centre, found by
  // sweeping each row from the left across the edges it crosses.
  out.width = w;
  out.height = h;
  out.left = x0;
  out.top = y0;
  out.texels.resize(size_t(w) * size_t(h));
  struct Crossing {
    float x;
    int dir;
  };
  std::vector<Crossing> crossings;
  for (int r = 0; r < h; ++r) {
    budget -= int64_t(segs.size()) + w;
    if (budget < 0) {
      out = Bitmap{};
      return false;
    }
    const float py = float(r) + 0.5f;
    crossings.clear();
    for (const Segment& s : segs) {
      bool down = s.a.y <= py && py < s.b.y, up = s.b.y <= py && py < s.a.y;
      if (!down && !up) continue;
      float x = s.a.x + (py - s.a.y) * (s.b.x - s.a.x) / (s.b.y - s.a.y);
      crossings.push_back({x, down ? 1 : -1});
    }
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    int winding = 0;
    size_t k = 0;
    for (int c = 0; c < w; ++c) {
      const float px = float(c) + 0.5f;
      while (k < crossings.size() && crossings[k].x < px) winding += crossings[k++].dir;
      float d = std::sqrt(dist2[size_t(r) * size_t(w) + size_t(c)]);
      float v = winding != 0 ? style.onEdge + style.perPixel * d : style.onEdge - style.perPixel * d;
      out.texels[size_t(r) * size_t(w) + size_t(c)] = uint8_t(std::clamp(v, 0.0f, 255.0f));
    }
  }
  return true;
}
