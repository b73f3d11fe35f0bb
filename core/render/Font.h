#pragma once
// A TrueType font baked into a signed-distance atlas, and the text layout
// on top of it. Pure CPU work: the renderer uploads the atlas, and tests
// can lay text out without a GL context.
//
// Atlas texels hold the distance to the glyph outline: 0.5 on the edge,
// larger inside, falling by DistancePerPixel() per atlas pixel outwards.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/math/Math.h"

class Font {
 public:
  struct Glyph {
    Vec2 uvMin{0}, uvMax{0};   // in the atlas, v down from the atlas's first row
    Vec2 offset{0};            // bottom-left of the quad from the pen on the baseline, baked pixels, y up
    Vec2 size{0};              // quad size in baked pixels (0 for blanks)
    float advance = 0;         // baked pixels
  };
  // One glyph placed by Layout: corners in the caller's units, y up.
  struct Quad {
    Vec2 min{0}, max{0};
    Vec2 uvMin{0}, uvMax{0};   // uv of `min` and of `max`
  };

  // Bakes the font; nullptr (and a logged warning) when the data is not a
  // usable TrueType font.
  static std::shared_ptr<Font> FromTrueType(std::vector<uint8_t> ttf);
  // The game's font: "fonts/DejaVuSans-Bold.ttf" from the packaged
  // resources, else the system's copy. Baked once and kept; nullptr when
  // neither can be read.
  static std::shared_ptr<Font> Default();

  // Lays out UTF-8 text (lines split at '\n') with lines `fontSize` units
  // tall. Lines are aligned within [boxMin.x, boxMax.x] by `alignX` (0 left,
  // 0.5 centre, 1 right) and the block is centred vertically in the box.
  // Characters the font lacks show as '?'.
  std::vector<Quad> Layout(const std::string& text, float fontSize, float alignX, Vec2 boxMin, Vec2 boxMax) const;
  // Width of the widest line and height of the block, in the same units.
  Vec2 Measure(const std::string& text, float fontSize) const;

  int AtlasWidth() const { return atlasW_; }
  int AtlasHeight() const { return atlasH_; }
  // One byte per texel, row 0 first.
  const std::vector<uint8_t>& Atlas() const { return atlas_; }
  // Line height of the baked glyphs, in atlas pixels.
  float BakedLineHeight() const { return bakedPx_; }
  // How much the distance value drops per atlas pixel away from the edge.
  float DistancePerPixel() const { return distPerPixel_; }
  const Glyph* Find(uint32_t codepoint) const;

  static std::vector<uint32_t> DecodeUtf8(const std::string& text);

 private:
  Font() = default;
  struct Line {
    std::vector<uint32_t> chars;
    float width = 0;  // baked pixels
  };
  std::vector<Line> Lines(const std::string& text) const;
  float Kern(uint32_t a, uint32_t b) const;

  std::vector<uint8_t> ttf_;
  std::shared_ptr<void> info_;  // stbtt_fontinfo
  std::unordered_map<uint32_t, Glyph> glyphs_;
  std::vector<uint8_t> atlas_;
  int atlasW_ = 0, atlasH_ = 0;
  float bakedPx_ = 48;
  float scale_ = 1;  // font units to baked pixels
  float ascent_ = 0, descent_ = 0, lineGap_ = 0;  // baked pixels
  float distPerPixel_ = 0;
};
