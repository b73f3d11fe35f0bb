#pragma once
// File helpers for the platform services. The game itself never opens a
// path: it goes through the data folder, the resources and the preferences.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Files {
// The whole file, or nothing when it cannot be read.
std::optional<std::vector<uint8_t>> ReadAll(const std::string& path);
// Writes to `path` through a temporary file in the same folder, flushed and
// renamed over the target, so a crash leaves either the old file or the new
// one. Creates missing folders. Returns false (and leaves the old file)
// on any failure.
bool WriteAtomic(const std::string& path, const void* data, size_t size);
inline bool WriteAtomic(const std::string& path, const std::string& s) { return WriteAtomic(path, s.data(), s.size()); }
// Appends one line (a newline is added) to a regular file, in one write:
// the whole line or, on any failure, nothing (a short write is cut back to
// the old length). Creates missing folders.
bool AppendLine(const std::string& path, const std::string& line);
bool MakeDirs(const std::string& dir);
bool Exists(const std::string& path);
// True for a plain file name: not empty, no separator, not "." or "..",
// no ".." anywhere, no control characters.
bool IsPlainName(const std::string& name);
}  // namespace Files
