#pragma once
// File helpers for the platform services. The game itself never opens a
// path: it goes through the data folder, the resources and the preferences.
// The tools and the screenshot option also write files the user names on
// the command line; those follow the output rules below.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Files {
// The whole file, or nothing when it cannot be read. Only a regular file is
// read: a pipe or a device is refused, never waited on. A file larger than
// `maxBytes` is refused from its size, before any of it is read. `why`, when
// given, is set to the reason on failure ("too large: N bytes" for a file
// over the limit).
std::optional<std::vector<uint8_t>> ReadAll(const std::string& path, size_t maxBytes = SIZE_MAX,
                                            std::string* why = nullptr);
// Writes to `path` through a temporary file in the same folder, flushed and
// renamed over the target, so a crash leaves either the old file or the new
// one. Creates missing folders: meant for the game's own data folder.
// Returns false (and leaves the old file) on any failure.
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

// Output files named by the user. Unlike the data folder's files they make
// no folders: the folder an output goes in must exist. An existing target
// is replaced only when it is a regular file; a symbolic link, a folder, a
// device, a pipe or a socket is refused and left as it is (the link is not
// followed either). On failure `why` gets a short reason without the path,
// such as "not a regular file (a pipe), left as it is".
struct Output {
  std::string path;
  std::string_view bytes;
};
// Whether `path` may be written as an output, without touching anything.
bool CheckOutput(const std::string& path, std::string& why);
// Writes every output as one: each goes to a new temporary file beside its
// target first (natively all at once, on threads of their own), and only
// when all of them are written and flushed are they renamed into place, in
// order. A full disk, a refused target or a write
// error leaves every old file as it was and removes the temporaries.
// Interrupt, hang-up and termination signals that arrive meanwhile take
// effect once the files are in place (or the temporaries gone). Only a
// rename failing right after its target was checked again can leave the
// outputs before it replaced.
bool WriteOutputs(std::span<const Output> outputs, std::string& why);
inline bool WriteOutput(const std::string& path, std::string_view bytes, std::string& why) {
  Output one{path, bytes};
  return WriteOutputs({&one, 1}, why);
}
}  // namespace Files
