/*
 * Encodes pixels to PNG in memory first, then hands the finished bytes to Files, so a picture that
 * fails to encode never reaches the disk.
 */
#include "core/render/PngWriter.h"

#include "core/platform/Files.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace PngWriter {

std::vector<uint8_t> Encode(int w, int h, const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> out;
  // Widened before multiplying so large sizes don't overflow int; a 2 by 3 picture needs exactly
  // 24 bytes.
  if (w <= 0 || h <= 0 || rgba.size() != size_t(w) * size_t(h) * 4) return out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* o = static_cast<std::vector<uint8_t>*>(ctx);
        o->insert(o->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &out, w, h, 4, rgba.data(), w * 4);
  return out;
}

bool Write(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba, std::string* why) {
  std::string reason = "no picture to encode";
  auto png = Encode(w, h, rgba);
  // With an empty encoding WriteOutput is skipped and the default reason stands.
  bool ok = !png.empty() && Files::WriteOutput(path, {reinterpret_cast<const char*>(png.data()), png.size()}, reason);
  if (!ok && why) *why = reason;
  return ok;
}

}  // namespace PngWriter
