/*
 * Turns a font file or the built-in lettering into glyph outlines, bakes them into one
 * distance-field atlas and lays text out against it. Both sources end in a list of Pending glyphs
 * that Bake renders and packs; Load reads the kerning pairs afterwards, while the face is still
 * open. Measure and Layout both start from Lines, so they agree on line breaks, substitutes and
 * widths. Metrics stay in baked pixels until they are multiplied by fontSize / bakedPx_. Default
 * keeps each finished font in a static map for the life of the program.
 */
#include "core/render/Font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "core/platform/Files.h"
#include "core/platform/Log.h"
#include "core/render/BuiltinFont.h"
#include "core/render/DistanceField.h"

namespace {

// Bake also divides kOnEdge by this: 128 / 6 is about 21.3 per pixel, so the field falls to 0 just
// as the padding ends. Changing it changes the slope too.
constexpr int kPadding = 6;          // atlas pixels of distance field around each glyph
constexpr float kOnEdge = 128;
constexpr int kAtlasWidth = 1024;
constexpr int kMaxAtlasHeight = 2048;  // every GLES 3 device takes a texture this tall
// With 48 baked pixels to a line, a glyph's field may be at most 192 pixels a side.
constexpr float kMaxGlyphLines = 4;    // a glyph's box, in line heights a side
constexpr size_t kMaxFileBytes = size_t(64) << 20;
constexpr int kMaxOutlinePoints = 8192;
// Distance-field work for the whole font, in texel tests: the packaged font
// needs about 4.6 million.
constexpr int64_t kWorkBudget = int64_t(64) << 20;

const char* kFallbackNote = "text uses the built-in lettering";

// Printable ASCII, the printable half of Latin-1 and ten symbols, 201 in all. The three groups do
// not overlap, so no codepoint is baked twice.
std::vector<uint32_t> BakedCodepoints() {
  std::vector<uint32_t> cps;
  for (uint32_t c = 32; c < 127; ++c) cps.push_back(c);
  for (uint32_t c = 160; c < 256; ++c) cps.push_back(c);
  for (uint32_t c : {0x2022u, 0x2026u, 0x20ACu, 0x2190u, 0x2191u, 0x2192u, 0x2193u, 0x2605u, 0x2713u, 0x2764u})
    cps.push_back(c);
  return cps;
}

// Pads to at least four digits: 65 gives "U+0041".
std::string Hex(uint32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", unsigned(cp));
  return buf;
}

// FreeType's own wording of its error codes, the way its errors header
// offers them.
std::string FreeTypeError(FT_Error e) {
#undef FTERRORS_H_
// With its guard undefined the errors header can be included again, and these macros make each of
// its entries one row of kErrors.
#define FT_ERRORDEF(code, value, text) {value, text},
#define FT_ERROR_START_LIST {
// The closing row has a null text, which the search loop has to skip.
#define FT_ERROR_END_LIST {0, nullptr}};
  static const struct {
    int code;
    const char* text;
  } kErrors[] =
#include FT_ERRORS_H
  for (const auto& k : kErrors)
    if (k.text && k.code == e) return k.text;
  return "FreeType error " + std::to_string(e);
}

// The shift binds before the `|`, so the first character fills the high half. Order matters: "AV"
// and "VA" get different keys.
uint64_t PairKey(uint32_t a, uint32_t b) { return uint64_t(a) << 32 | b; }

// Frees the library on each return path of Load. It must be declared before the FreeTypeFace
// there, because locals are destroyed in reverse and the face has to go first.
struct FreeTypeLibrary {
  FT_Library lib = nullptr;
  ~FreeTypeLibrary() {
    if (lib) FT_Done_FreeType(lib);
  }
};
struct FreeTypeFace {
  FT_Face face = nullptr;
  ~FreeTypeFace() {
    if (face) FT_Done_Face(face);
  }
};

// Feeds a FreeType outline, in font units, into a distance field in baked pixels.
struct OutlineSink {
  DistanceField* shape;
  float scale;
  Vec2 P(const FT_Vector* v) const { return Vec2(float(v->x), float(v->y)) * scale; }
  // Like the other three callbacks, returns 0 to go on; anything else would make
  // FT_Outline_Decompose stop with an error.
  static int Move(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->shape->MoveTo(s->P(to));
    return 0;
  }
  static int Line(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->shape->LineTo(s->P(to));
    return 0;
  }
  static int Conic(const FT_Vector* c, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->shape->QuadTo(s->P(c), s->P(to));
    return 0;
  }
  static int Cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->shape->CubicTo(s->P(c1), s->P(c2), s->P(to));
    return 0;
  }
};

}  // namespace

struct Font::Pending {
  uint32_t codepoint;
  float advance;  // baked pixels
  DistanceField shape;
};

// Decodes with one U+FFFD for each byte that cannot start or complete a sequence. The euro sign,
// E2 82 AC, has a three-byte lead: E2 leaves 2, then 82 gives 0x82 and AC gives 0x20AC.
std::vector<uint32_t> Font::DecodeUtf8(const std::string& s) {
  std::vector<uint32_t> out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the length; 0 marks a stray continuation byte or an impossible
    // lead. The length is checked against the end of the string before the loop below reads ahead.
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
      // Steps over the lead byte alone, since the byte that broke the sequence may itself begin a
      // valid character.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += size_t(len);
  }
  return out;
}

// Returns null with `error` set on failure and logs nothing itself; FromTrueType and FromFile word
// the warning. Each glyph found in the file has to load, so one damaged glyph rejects the whole
// font.
std::shared_ptr<Font> Font::Load(const std::vector<uint8_t>& data, std::string& error) {
  if (data.size() > kMaxFileBytes) {
    error = "larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
    return nullptr;
  }
  FreeTypeLibrary ft;
  if (FT_Init_FreeType(&ft.lib)) {
    error = "the font engine did not start";
    return nullptr;
  }
  FreeTypeFace face;
  // FreeType reads from this buffer without copying it, so `data` must outlive the face. Both uses
  // end within this function.
  if (FT_Error e = FT_New_Memory_Face(ft.lib, data.data(), FT_Long(data.size()), 0, &face.face)) {
    error = "not a font file: " + FreeTypeError(e);
    return nullptr;
  }
  FT_Face f = face.face;
  if (!FT_IS_SCALABLE(f)) {
    error = "no glyph outlines";
    return nullptr;
  }
  // One line, ascent to descent, is BakedLineHeight() pixels tall.
  const int units = int(f->ascender) - int(f->descender);
  // The scale below divides by this. The descender is normally negative, so 1500 and -500 make
  // 2000 units and a scale of 48 / 2000 = 0.024.
  if (units <= 0) {
    error = "no line height";
    return nullptr;
  }
  std::shared_ptr<Font> font(new Font());
  const float scale = font->bakedPx_ / float(units);
  font->ascent_ = float(f->ascender) * scale;
  font->descent_ = float(f->descender) * scale;
  // `height` is the font's baseline-to-baseline distance. A value smaller than the glyph line
  // would give a negative gap and overlapping lines, so it is held between 0 and one line.
  font->lineGap_ = std::clamp(float(int(f->height) - units) * scale, 0.0f, font->bakedPx_);

  std::vector<Pending> pending, fallback;
  std::vector<std::pair<uint32_t, FT_UInt>> indices;
  for (uint32_t cp : BakedCodepoints()) {
    FT_UInt index = FT_Get_Char_Index(f, cp);
    // '?' goes on even with index 0, which bakes the font's own missing-glyph shape for it. Lines
    // needs '?' as its substitute, and Bake refuses a font without it.
    if (index == 0 && cp != '?') {
      // A font made with only the glyphs the game shows may lack one a
      // player typed or a sketch name holds: it takes the built-in
      // lettering's, at this font's line height, rather than a '?'.
      if (BuiltinFont::Find(cp)) {
        fallback.push_back(BuiltinGlyph(cp, font->bakedPx_ / float(BuiltinFont::kAscent + BuiltinFont::kDescent)));
        font->fallback_.insert(cp);
      }
      continue;
    }
    // NO_SCALE leaves coordinates and metrics in font units, so `scale` alone decides the baked
    // size.
    if (FT_Load_Glyph(f, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM) ||
        f->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
      error = "the glyph for " + Hex(cp) + " is damaged";
      return nullptr;
    }
    FT_Outline& outline = f->glyph->outline;
    // Checked before the outline is walked, so its size and its contour indices are known to be in
    // order by then.
    if (outline.n_points > kMaxOutlinePoints || FT_Outline_Check(&outline)) {
      error = "the outline of " + Hex(cp) + " is damaged";
      return nullptr;
    }
    Pending p{cp, float(f->glyph->metrics.horiAdvance) * scale, {}};
    // The sink points into `p`, so `p` may be moved into `pending` only after the outline has been
    // fed through.
    OutlineSink sink{&p.shape, scale};
    const FT_Outline_Funcs funcs{&OutlineSink::Move, &OutlineSink::Line, &OutlineSink::Conic, &OutlineSink::Cubic, 0, 0};
    if (FT_Outline_Decompose(&outline, &funcs, &sink)) {
      error = "the outline of " + Hex(cp) + " is damaged";
      return nullptr;
    }
    pending.push_back(std::move(p));
    // Only characters from the file are listed here, so pairs that involve a built-in letter get
    // no kerning.
    indices.push_back({cp, index});
  }
  for (Pending& p : fallback) pending.push_back(std::move(p));
  if (!font->Bake(pending, error)) return nullptr;

  if (FT_HAS_KERNING(f)) {
    // Asks for each ordered pair, up to 201 * 201 = 40401 lookups.
    for (auto [a, ia] : indices)
      for (auto [b, ib] : indices) {
        FT_Vector k{0, 0};
        if (FT_Get_Kerning(f, ia, ib, FT_KERNING_UNSCALED, &k) == 0 && k.x != 0)
          font->kerning_[PairKey(a, b)] = float(k.x) * scale;
      }
  }
  return font;
}

// Works in two passes because the v coordinates need the atlas height, which is known only once
// each glyph has a place: the first renders and places, the second copies texels and sets uvs.
bool Font::Bake(const std::vector<Pending>& glyphs, std::string& error) {
  const DistanceField::Style style{kPadding, kOnEdge, kOnEdge / float(kPadding)};
  // A sampled texel reads as 0 to 1 rather than 0 to 255, so the slope is divided by 255: about
  // 0.084 per atlas pixel.
  distPerPixel_ = style.perPixel / 255.0f;
  const int maxSide = int(kMaxGlyphLines * bakedPx_);
  int64_t budget = kWorkBudget;

  // Shelf-pack the glyphs' distance fields into rows of the atlas.
  std::vector<DistanceField::Bitmap> fields(glyphs.size());
  std::vector<std::pair<int, int>> places(glyphs.size(), {-1, -1});
  // The one-texel margin, and the gap added after each glyph and row, keep linear filtering from
  // picking up a neighbour.
  int x = 1, y = 1, rowH = 0;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const Pending& p = glyphs[i];
    DistanceField::Bitmap& b = fields[i];
    if (!p.shape.Render(style, maxSide, budget, b)) {
      // A budget below zero means the work ran out; otherwise the glyph itself is blamed.
      error = budget < 0 ? "the glyphs are too complex" : "the glyph for " + Hex(p.codepoint) + " is too large";
      return false;
    }
    Glyph g;
    g.advance = p.advance;
    if (b.width > 0) {
      // Starts a new row when glyph and gap do not fit: at x = 840 a width of 190 gives 1031, past
      // 1024. The new row clears the tallest glyph of the old one.
      if (x + b.width + 1 > kAtlasWidth) {
        x = 1;
        y += rowH + 1;
        rowH = 0;
      }
      places[i] = {x, y};
      // The bitmap counts rows downwards and the offset is y up, hence the sign: top -40 and
      // height 52 put the quad's bottom at -12.
      g.offset = Vec2(float(b.left), -float(b.top + b.height));
      g.size = Vec2(float(b.width), float(b.height));
      x += b.width + 1;
      rowH = std::max(rowH, b.height);
    }
    glyphs_[p.codepoint] = g;
  }
  // Doubles until the rows fit, so 300 used rows give 512. When even 2048 is too small the loop
  // stops at 4096, which the check below rejects.
  int height = 64;
  while (height < y + rowH + 1 && height <= kMaxAtlasHeight) height *= 2;
  if (height > kMaxAtlasHeight) {
    error = "the glyphs do not fit the atlas";
    return false;
  }
  atlasW_ = kAtlasWidth;
  atlasH_ = height;
  // Zero is the far outside value, so the gaps between glyphs draw nothing.
  atlas_.assign(size_t(kAtlasWidth) * size_t(height), 0);
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const DistanceField::Bitmap& b = fields[i];
    if (b.width == 0) continue;
    auto [px, py] = places[i];
    for (int row = 0; row < b.height; ++row)
      std::copy_n(b.texels.begin() + ptrdiff_t(row) * b.width, b.width,
                  atlas_.begin() + ptrdiff_t(py + row) * kAtlasWidth + px);
    Glyph& g = glyphs_[glyphs[i].codepoint];
    g.uvMin = Vec2(float(px) / float(kAtlasWidth), float(py) / float(height));
    g.uvMax = Vec2(float(px + b.width) / float(kAtlasWidth), float(py + b.height) / float(height));
  }
  // Lines replaces unknown characters with '?' and then dereferences Find without a check, so a
  // font may not leave here without it.
  if (!Find('?')) {
    error = "no glyphs";
    return false;
  }
  return true;
}

std::shared_ptr<Font> Font::FromTrueType(const std::vector<uint8_t>& data) {
  std::string error;
  auto font = Load(data, error);
  if (!font) Log::Warning("Font data is unusable: " + error);
  return font;
}

std::shared_ptr<Font> Font::FromFile(const std::string& path) {
  std::string error;
  std::shared_ptr<Font> font;
  std::string why;
  if (auto data = Files::ReadAll(path, kMaxFileBytes, &why)) {
    font = Load(*data, error);
  } else {
    error = why.starts_with("too large") ? "larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB"
                                         : "it cannot be read: " + why;
  }
  if (font) return font;
  Log::Warning("Font " + path + " is unusable (" + error + "): " + kFallbackNote);
  return Builtin();
}

// `cp` must be one that BuiltinFont::Find knows, as its result is dereferenced at once.
Font::Pending Font::BuiltinGlyph(uint32_t cp, float cell) {
  const BuiltinFont::Cells& cells = *BuiltinFont::Find(cp);
  // Each cell is drawn half a cell wider to the right, which thickens the
  // upright strokes the way bold bitmap lettering does; the grid below
  // is in half cells.
  auto cellFilled = [&](int col, int row) {
    // The leftmost column is the highest bit. Cells off the grid count as empty, so shapes
    // touching the border still get their outer edges.
    return col >= 0 && col < BuiltinFont::kColumns && row >= 0 && row < BuiltinFont::kRows &&
           (cells[size_t(row)] >> (BuiltinFont::kColumns - 1 - col) & 1u);
  };
  auto filled = [&](int half, int row) {
    // A cell covers its own two halves and the next one: column 1 fills halves 2, 3 and 4. The
    // test for a negative half is needed because -1 / 2 is 0, which would read column 0.
    return half >= 0 && (cellFilled(half / 2, row) || (half > 0 && cellFilled((half - 1) / 2, row)));
  };
  Pending p{cp, cell * BuiltinFont::kAdvance, {}};
  // The outline of the filled cells, edge by edge, filled side on the left.
  const float halfCell = cell / 2;
  for (int row = 0; row < BuiltinFont::kRows; ++row)
    for (int half = 0; half <= 2 * BuiltinFont::kColumns; ++half) {
      if (!filled(half, row)) continue;
      float x0 = halfCell * float(half), x1 = x0 + halfCell;
      float y0 = cell * float(BuiltinFont::RowBottom(row)), y1 = y0 + cell;
      // An edge is added only where the neighbour is empty, so joined cells share no inner lines.
      // Bottom, right, top, left run counter-clockwise, which keeps the filled side on the left.
      if (!filled(half, row + 1)) p.shape.Edge(Vec2(x0, y0), Vec2(x1, y0));
      if (!filled(half + 1, row)) p.shape.Edge(Vec2(x1, y0), Vec2(x1, y1));
      if (!filled(half, row - 1)) p.shape.Edge(Vec2(x1, y1), Vec2(x0, y1));
      if (!filled(half - 1, row)) p.shape.Edge(Vec2(x0, y1), Vec2(x0, y0));
    }
  return p;
}

std::shared_ptr<Font> Font::Builtin() {
  std::shared_ptr<Font> font(new Font());
  font->builtin_ = true;
  const float cell = font->bakedPx_ / float(BuiltinFont::kAscent + BuiltinFont::kDescent);
  font->ascent_ = cell * float(BuiltinFont::kAscent);
  // Negative, as in a font file, so that ascent_ - descent_ comes to bakedPx_.
  font->descent_ = -cell * float(BuiltinFont::kDescent);
  font->lineGap_ = 0;
  std::vector<Pending> pending;
  for (uint32_t cp : BuiltinFont::Codepoints()) pending.push_back(BuiltinGlyph(cp, cell));
  std::string error;
  if (!font->Bake(pending, error)) Log::Warning("The built-in lettering did not bake: " + error);
  return font;
}

std::shared_ptr<Font> Font::Default(const std::string& assetsDir) {
  static std::map<std::string, std::shared_ptr<Font>> baked;
  // A reference into the map, so the assignments in the return statements below also fill the
  // cache, built-in result included.
  std::shared_ptr<Font>& cached = baked[assetsDir];
  if (cached) return cached;
  // Resources are plain names inside the assets folder; the font sits in
  // its "fonts" subfolder, so read it relative to the assets folder.
  std::vector<std::string> paths;
  if (!assetsDir.empty()) paths.push_back(assetsDir + "/fonts/DejaVuSans-Bold.ttf");
  paths.push_back(std::string(INKFIST_SOURCE_DIR) + "/assets/fonts/DejaVuSans-Bold.ttf");
  paths.push_back("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  for (const std::string& path : paths)
    if (Files::Exists(path)) return cached = FromFile(path);
  Log::Warning(std::string("No font file found: ") + kFallbackNote);
  return cached = Builtin();
}

const Font::Glyph* Font::Find(uint32_t cp) const {
  auto it = glyphs_.find(cp);
  return it == glyphs_.end() ? nullptr : &it->second;
}

float Font::Kern(uint32_t a, uint32_t b) const {
  auto it = kerning_.find(PairKey(a, b));
  return it == kerning_.end() ? 0.0f : it->second;
}

// Starts with one line, so empty text still yields one empty line and the `size() - 1` in Measure
// and Layout cannot wrap around.
std::vector<Font::Line> Font::Lines(const std::string& text) const {
  std::vector<Line> lines(1);
  for (uint32_t cp : DecodeUtf8(text)) {
    if (cp == '\n') {
      lines.emplace_back();
      continue;
    }
    if (cp == '\r') continue;
    if (cp == '\t') cp = ' ';
    // From here on each stored character has a glyph, which the unchecked Find calls below and in
    // Layout rely on.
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
  // The gap counts only between lines: three lines take two advances plus one ascent-to-descent
  // height.
  float h = float(lines.size() - 1) * lineAdvance + (ascent_ - descent_);
  return Vec2(w, h) * k;
}

std::vector<Font::Quad> Font::Layout(const std::string& text, float fontSize, float alignX, Vec2 boxMin,
                                     Vec2 boxMax) const {
  std::vector<Quad> out;
  // Written as a negation so that NaN is turned away along with zero and negative sizes.
  if (!(fontSize > 0) || !std::isfinite(fontSize)) return out;
  float k = fontSize / bakedPx_;
  auto lines = Lines(text);
  float lineAdvance = (ascent_ - descent_ + lineGap_) * k;
  float blockH = float(lines.size() - 1) * lineAdvance + (ascent_ - descent_) * k;
  // With y up the block hangs from its top: a box from 0 to 100 and a block 40 tall give 50 + 20 =
  // 70.
  float top = (boxMin.y + boxMax.y) * 0.5f + blockH * 0.5f;
  float baseline = top - ascent_ * k;
  for (const Line& l : lines) {
    float width = l.width * k;
    // `alignX` shares out the spare width: an 80-wide line in a box from 0 to 200 starts at 60
    // when centred.
    float pen = boxMin.x + (boxMax.x - boxMin.x - width) * alignX;
    for (size_t i = 0; i < l.chars.size(); ++i) {
      const Glyph& g = *Find(l.chars[i]);
      // Blanks add no quad but still move the pen below.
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
