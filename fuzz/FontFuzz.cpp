// Fuzz target for font files: FreeType's reading and our distance-field
// baking. Whatever the bytes: no crash, no hang, no huge allocation; a font
// that loads lays text out inside its atlas. Seed it with the packaged
// font (build/asan/fuzz/font_fuzz CORPUS assets/fonts); its inputs are large,
// so give it -max_len=1000000.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/platform/Log.h"
#include "core/render/Font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (Log::SetEcho(false), true);
  (void)quiet;
  auto font = Font::FromTrueType(std::vector<uint8_t>(data, data + size));
  if (!font) return 0;
  if (!font->Find('?') || font->Atlas().size() != size_t(font->AtlasWidth()) * size_t(font->AtlasHeight()))
    std::abort();
  for (const Font::Quad& q : font->Layout("LEVEL 1\nJ\xC3\x9CRGEN 0,5%", 40, 0.5f, Vec2(-200), Vec2(200))) {
    if (!(q.uvMin.x >= 0 && q.uvMax.x <= 1 && q.uvMin.y >= 0 && q.uvMin.y <= 1 && q.uvMax.y >= 0 && q.uvMax.y <= 1))
      std::abort();
    if (!std::isfinite(q.min.x + q.min.y + q.max.x + q.max.y)) std::abort();
  }
  return 0;
}
