#pragma once
// A font baked into a signed-distance atlas, and the text layout on top of
// it. Pure CPU work: the renderer uploads the atlas, and tests can lay text
// out without a GL context.
//
// Atlas texels hold the distance to the glyph outline: 0.5 on the edge,
// larger inside, falling by DistancePerPixel() per atlas pixel outwards.
//
// Font files are outside input: they are read by FreeType, every glyph the
// game bakes must load and stay within bounded size and work, and a file
// that fails any of that is not used at all. The game then draws with the
// built-in lettering (BuiltinFont), so text never disappears. A usable file
// that lacks some of the characters the game bakes (a font cut down to the
// game's own texts) gets those from the built-in lettering, glyph by glyph.
// Baking reads the file once; the font keeps no reference to it afterwards.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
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

  // Bakes a font file's contents (TrueType or any outline font FreeType
  // reads); nullptr and one logged warning with the reason when it is not
  // usable.
  static std::shared_ptr<Font> FromTrueType(const std::vector<uint8_t>& data);
  // The font in the file at `path`; the built-in lettering, and one warning
  // naming the file, when it cannot be read or used.
  static std::shared_ptr<Font> FromFile(const std::string& path);
  // The lettering compiled into the game.
  static std::shared_ptr<Font> Builtin();
  // The game's font: "fonts/DejaVuSans-Bold.ttf" in the packaged resources
  // under `assetsDir` (Platform::AssetsDir()), else the source tree's or the
  // system's copy; the first of them that exists is used, through FromFile.
  // Baked once per assets folder and kept; never null.
  static std::shared_ptr<Font> Default(const std::string& assetsDir);

  bool IsBuiltin() const { return builtin_; }
  // The font file lacks `codepoint`: it is drawn with the built-in lettering.
  bool IsFallback(uint32_t codepoint) const { return builtin_ || fallback_.count(codepoint) > 0; }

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
  struct Pending;  // a glyph's advance and outline, waiting to be baked
  // The built-in lettering's glyph, `cell` baked pixels to a grid cell.
  static Pending BuiltinGlyph(uint32_t codepoint, float cell);
  static std::shared_ptr<Font> Load(const std::vector<uint8_t>& data, std::string& error);
  // Renders the glyphs' distance fields and packs them into the atlas;
  // false with the reason when a glyph is too large or complex.
  bool Bake(const std::vector<Pending>& glyphs, std::string& error);
  std::vector<Line> Lines(const std::string& text) const;
  float Kern(uint32_t a, uint32_t b) const;

  std::unordered_map<uint32_t, Glyph> glyphs_;
  std::unordered_set<uint32_t> fallback_;
  std::unordered_map<uint64_t, float> kerning_;  // (first << 32 | second) to baked pixels; zero pairs left out
  std::vector<uint8_t> atlas_;
  int atlasW_ = 0, atlasH_ = 0;
  float bakedPx_ = 48;
  float ascent_ = 0, descent_ = 0, lineGap_ = 0;  // baked pixels
  float distPerPixel_ = 0;
  bool builtin_ = false;
};
