#include "core/platform/Files.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace fs = std::filesystem;

namespace {
// In the browser the data folder lives in memory and is copied to the
// page's persistent storage after each write (web/storage.js); elsewhere
// the file system keeps it.
bool Persisted(bool ok) {
#ifdef __EMSCRIPTEN__
  if (ok) EM_ASM({ if (Module.inkfistPersist) Module.inkfistPersist(); });
#endif
  return ok;
}
}  // namespace

namespace Files {

std::optional<std::vector<uint8_t>> ReadAll(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  in.seekg(0, std::ios::beg);
  std::vector<uint8_t> data(static_cast<size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(data.data()), size)) return std::nullopt;
  return data;
}

bool MakeDirs(const std::string& dir) {
  if (dir.empty()) return true;
  std::error_code ec;
  fs::create_directories(dir, ec);
  return fs::is_directory(dir, ec);
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

bool WriteAtomic(const std::string& path, const void* data, size_t size) {
  fs::path target(path);
  if (target.has_parent_path() && !MakeDirs(target.parent_path().string())) return false;
  std::string tmp = path + ".tmp." + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    p += n;
    left -= size_t(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) ::unlink(tmp.c_str());
  return Persisted(ok);
}

bool AppendLine(const std::string& path, const std::string& line) {
  fs::path target(path);
  if (target.has_parent_path() && !MakeDirs(target.parent_path().string())) return false;
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct stat before {};
  if (::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode)) {
    ::close(fd);
    return false;
  }
  // One write of the whole line, so that the file never keeps half of one
  // for the next line to be glued onto: a short write (a full disk, a size
  // limit) is cut back off.
  const std::string whole = line + "\n";
  ssize_t n;
  do {
    n = ::write(fd, whole.data(), whole.size());
  } while (n < 0 && errno == EINTR);
  bool ok = n == ssize_t(whole.size());
  if (!ok && n > 0 && ::ftruncate(fd, before.st_size) != 0) {
    // Still torn: the outbox sets such a tail aside when it next starts.
  }
  if (::close(fd) != 0) ok = false;
  return Persisted(ok);
}

bool IsPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find("..") != std::string::npos) return false;
  for (unsigned char c : name)
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
  return true;
}

}  // namespace Files
