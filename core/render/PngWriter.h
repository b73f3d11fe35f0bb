#pragma once
// Writes RGBA pixels (rows top first) as a PNG file, replacing the file
// atomically. Returns false, leaving any old file, when it cannot.

#include <cstdint>
#include <string>
#include <vector>

namespace PngWriter {
bool Write(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
// The encoded file in memory.
std::vector<uint8_t> Encode(int width, int height, const std::vector<uint8_t>& rgba);
}  // namespace PngWriter
