#include "core/render/Font.h"

#include <algorithm>
#include <cmath>

#include "core/platform/Files.h"
#include "core/platform/Log.h"
#include "core/platform/Platform.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace {

constexpr int kPadding = 6;          // atlas pixels of distance field around each glyph
constexpr unsigned char kOnEdge = 128;
constexpr int kAtlasWidth = 1024;

std::vector<uint32_t> BakedCodepoints() {
  std::vector<uint32_t> cps;
  for (uint32_t c = 32; c < 127; ++c) cps.push_back(c);
  for (uint32_t c = 160; c < 256; ++c) cps.push_back(c);
  for (uint32_t c : {0x2022u, 0x2026u, 0x20ACu, 0x2190u, 0x2191u, 0x2192u, 0x2193u, 0x2605u, 0x2713u, 0x2764u})
    cps.push_back(c);
  return cps;
}

}  // namespace

std::vector<uint32_t> Font::DecodeUtf8(const std::string& s) {
  std::vector<uint32_t> out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + size_t(len) > s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + size_t(k)]);
      if ((d & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (d & 0x3Fu);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += size_t(len);
  }
  return out;
}

std::shared_ptr<Font> Font::FromTrueType(std::vector<uint8_t> ttf) {
  std::shared_ptr<Font> f(new Font());
  f->ttf_ = std::move(ttf);
  auto info = std::make_shared<stbtt_fontinfo>();
  if (f->ttf_.size() < 12 || stbtt_GetNumberOfFonts(f->ttf_.data()) < 1 ||
      !stbtt_InitFont(info.get(), f->ttf_.data(), stbtt_GetFontOffsetForIndex(f->ttf_.data(), 0))) {
    Log::Warning("Font data is not a usable TrueType font");
    return nullptr;
  }
  f->info_ = info;
  f->scale_ = stbtt_ScaleForPixelHeight(info.get(), f->bakedPx_);
  int asc, desc, gap;
  stbtt_GetFontVMetrics(info.get(), &asc, &desc, &gap);
  f->ascent_ = float(asc) * f->scale_;
  f->descent_ = float(desc) * f->scale_;
  f->lineGap_ = float(gap) * f->scale_;
  const float distScale = float(kOnEdge) / float(kPadding);
  f->distPerPixel_ = distScale / 255.0f;

  // Shelf-pack the glyphs' distance fields into rows of the atlas.
  struct Baked {
    uint32_t cp;
    unsigned char* pixels;
    int w, h, xoff, yoff;
  };
  std::vector<Baked> baked;
  int x = 1, y = 1, rowH = 0;
  std::vector<std::pair<int, int>> places;
  for (uint32_t cp : BakedCodepoints()) {
    int index = stbtt_FindGlyphIndex(info.get(), int(cp));
    if (index == 0 && cp != '?') continue;
    Baked b{cp, nullptr, 0, 0, 0, 0};
    b.pixels = stbtt_GetGlyphSDF(info.get(), f->scale_, index, kPadding, kOnEdge, distScale, &b.w, &b.h, &b.xoff,
                                 &b.yoff);
    int adv, lsb;
    stbtt_GetGlyphHMetrics(info.get(), index, &adv, &lsb);
    Glyph g;
    g.advance = float(adv) * f->scale_;
    if (b.pixels) {
      if (x + b.w + 1 > kAtlasWidth) {
        x = 1;
        y += rowH + 1;
        rowH = 0;
      }
      places.push_back({x, y});
      // stb's offsets are y down from the baseline to the bitmap's top.
      g.offset = Vec2(float(b.xoff), -float(b.yoff + b.h));
      g.size = Vec2(float(b.w), float(b.h));
      x += b.w + 1;
      rowH = std::max(rowH, b.h);
    } else {
      places.push_back({-1, -1});
    }
    f->glyphs_[cp] = g;
    baked.push_back(b);
  }
  int height = 64;
  while (height < y + rowH + 1) height *= 2;
  f->atlasW_ = kAtlasWidth;
  f->atlasH_ = height;
  f->atlas_.assign(size_t(kAtlasWidth) * size_t(height), 0);
  for (size_t i = 0; i < baked.size(); ++i) {
    Baked& b = baked[i];
    if (!b.pixels) continue;
    auto [px, py] = places[i];
    for (int row = 0; row < b.h; ++row)
      std::copy_n(b.pixels + row * b.w, b.w, f->atlas_.begin() + ptrdiff_t((py + row) * kAtlasWidth + px));
    Glyph& g = f->glyphs_[b.cp];
    g.uvMin = Vec2(float(px) / float(kAtlasWidth), float(py) / float(height));
    g.uvMax = Vec2(float(px + b.w) / float(kAtlasWidth), float(py + b.h) / float(height));
    stbtt_FreeSDF(b.pixels, nullptr);
  }
  if (!f->Find('?')) {
    Log::Warning("Font has no glyphs");
    return nullptr;
  }
  return f;
}

std::shared_ptr<Font> Font::Default() {
  static std::shared_ptr<Font> cached;
  static bool tried = false;
  if (tried) return cached;
  tried = true;
  std::optional<std::vector<uint8_t>> data;
  // Resources are plain names inside the assets folder; the font sits in
  // its "fonts" subfolder, so read it relative to the assets folder.
  if (Platform* p = Platform::Current()) data = Files::ReadAll(p->AssetsDir() + "/fonts/DejaVuSans-Bold.ttf");
  if (!data) data = Files::ReadAll(std::string(INKFIST_SOURCE_DIR) + "/assets/fonts/DejaVuSans-Bold.ttf");
  if (!data) data = Files::ReadAll("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  if (!data) {
    Log::Warning("No font found: text will not be drawn");
    return nullptr;
  }
  cached = FromTrueType(std::move(*data));
  return cached;
}

const Font::Glyph* Font::Find(uint32_t cp) const {
  auto it = glyphs_.find(cp);
  return it == glyphs_.end() ? nullptr : &it->second;
}

float Font::Kern(uint32_t a, uint32_t b) const {
  auto* info = static_cast<stbtt_fontinfo*>(info_.get());
  return float(stbtt_GetCodepointKernAdvance(info, int(a), int(b))) * scale_;
}

std::vector<Font::Line> Font::Lines(const std::string& text) const {
  std::vector<Line> lines(1);
  for (uint32_t cp : DecodeUtf8(text)) {
    if (cp == '\n') {
      lines.emplace_back();
      continue;
    }
    if (cp == '\r') continue;
    if (cp == '\t') cp = ' ';
    if (!Find(cp)) cp = '?';
    lines.back().chars.push_back(cp);
  }
  for (Line& l : lines) {
    float w = 0;
    for (size_t i = 0; i < l.chars.size(); ++i) {
      w += Find(l.chars[i])->advance;
      if (i + 1 < l.chars.size()) w += Kern(l.chars[i], l.chars[i + 1]);
    }
    l.width = w;
  }
  return lines;
}

Vec2 Font::Measure(const std::string& text, float fontSize) const {
  float k = fontSize / bakedPx_;
  auto lines = Lines(text);
  float w = 0;
  for (auto& l : lines) w = std::max(w, l.width);
  float lineAdvance = ascent_ - descent_ + lineGap_;
  float h = float(lines.size() - 1) * lineAdvance + (ascent_ - descent_);
  return Vec2(w, h) * k;
}

std::vector<Font::Quad> Font::Layout(const std::string& text, float fontSize, float alignX, Vec2 boxMin,
                                     Vec2 boxMax) const {
  std::vector<Quad> out;
  if (!(fontSize > 0) || !std::isfinite(fontSize)) return out;
  float k = fontSize / bakedPx_;
  auto lines = Lines(text);
  float lineAdvance = (ascent_ - descent_ + lineGap_) * k;
  float blockH = float(lines.size() - 1) * lineAdvance + (ascent_ - descent_) * k;
  float top = (boxMin.y + boxMax.y) * 0.5f + blockH * 0.5f;
  float baseline = top - ascent_ * k;
  for (const Line& l : lines) {
    float width = l.width * k;
    float pen = boxMin.x + (boxMax.x - boxMin.x - width) * alignX;
    for (size_t i = 0; i < l.chars.size(); ++i) {
      const Glyph& g = *Find(l.chars[i]);
      if (g.size.x > 0) {
        Quad q;
        q.min = Vec2(pen, baseline) + g.offset * k;
        q.max = q.min + g.size * k;
        // The atlas's first row is the glyph's top.
        q.uvMin = Vec2(g.uvMin.x, g.uvMax.y);
        q.uvMax = Vec2(g.uvMax.x, g.uvMin.y);
        out.push_back(q);
      }
      pen += g.advance * k;
      if (i + 1 < l.chars.size()) pen += Kern(l.chars[i], l.chars[i + 1]) * k;
    }
    baseline -= lineAdvance;
  }
  return out;
}
