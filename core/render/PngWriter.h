#pragma once
// Writes RGBA pixels (rows top first) as a PNG file. The path is one the
// user named (a screenshot, a tool's picture), so it follows the output
// rules of Files: the folder must exist and only a regular file is
// replaced, atomically. Returns false, leaving any old file, when it
// cannot, with the reason in `why` when given.

#include <cstdint>
#include <string>
#include <vector>

namespace PngWriter {
bool Write(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
           std::string* why = nullptr);
// The encoded file in memory.
std::vector<uint8_t> Encode(int width, int height, const std::vector<uint8_t>& rgba);
}  // namespace PngWriter
