#include "core/platform/Files.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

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

std::string ErrorText(int err) { return std::strerror(err); }

// Holds back the signals a user sends to stop a program (and a closed
// terminal's hang-up) while files are being replaced, so that a stopped
// tool never leaves a new file beside an old one or a temporary behind.
// A signal that came meanwhile takes effect when this goes. Going over the
// file size limit meanwhile is a write error like a full disk, not the end
// of the program.
class SignalsHeld {
 public:
#ifdef __EMSCRIPTEN__
  SignalsHeld() = default;
#else
  SignalsHeld() {
    sigset_t stop;
    sigemptyset(&stop);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&stop, sig);
    held_ = pthread_sigmask(SIG_BLOCK, &stop, &before_) == 0;
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ignoring_ = sigaction(SIGXFSZ, &ignore, &sizeLimit_) == 0;
  }
  ~SignalsHeld() {
    if (ignoring_) sigaction(SIGXFSZ, &sizeLimit_, nullptr);
    if (held_) pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
  struct sigaction sizeLimit_;
  bool held_ = false, ignoring_ = false;
#endif
};

// Writes `data` to a new file beside `path` and flushes it to disk. The
// file is created exclusively, so nothing already under its name (a link
// planted there included) is opened. Returns its name, or nothing with
// `err` set, having removed whatever it wrote.
std::optional<std::string> Stage(const std::string& path, const void* data, size_t size, int& err) {
  // The uploader's thread stages files too, beside the main thread.
  static std::atomic<unsigned> serial{0};
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
    tmp = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(serial++);
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    err = errno;
    return std::nullopt;
  }
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  err = 0;
  while (left > 0 && err == 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno != EINTR) err = errno;
      continue;
    }
    p += n;
    left -= size_t(n);
  }
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0) return tmp;
  ::unlink(tmp.c_str());
  return std::nullopt;
}

const char* Kind(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "something else";
}
}  // namespace

namespace Files {

std::optional<std::vector<uint8_t>> ReadAll(const std::string& path, size_t maxBytes, std::string* why) {
  std::string reason;
  std::optional<std::vector<uint8_t>> bytes;
  // Opened without waiting, so that a pipe or a device is refused rather
  // than waited on; the size comes from the open file, not the name.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st {};
  if (fd < 0) {
    reason = std::strerror(errno);
  } else if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    reason = "not a regular file";
  } else if (uint64_t(st.st_size) > maxBytes) {
    reason = "too large: " + std::to_string(uint64_t(st.st_size)) + " bytes";
  } else {
    // One byte more than the size asks for, to notice a file that grew.
    std::vector<uint8_t> b(size_t(st.st_size) + 1);
    size_t n = 0;
    for (;;) {
      ssize_t got = ::read(fd, b.data() + n, b.size() - n);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) reason = std::strerror(errno);
      if (got <= 0 || (n += size_t(got)) == b.size()) break;
    }
    if (reason.empty() && n != size_t(st.st_size)) reason = "it changed while being read";
    if (reason.empty()) {
      b.pop_back();
      bytes = std::move(b);
    }
  }
  if (fd >= 0) ::close(fd);
  if (!bytes && why) *why = reason;
  return bytes;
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
  SignalsHeld held;
  int err = 0;
  std::optional<std::string> tmp = Stage(path, data, size, err);
  if (!tmp) return false;
  bool ok = std::rename(tmp->c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(tmp->c_str());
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

bool CheckOutput(const std::string& path, std::string& why) {
  fs::path target(path);
  if (path.empty() || !target.has_filename()) {
    why = "names a folder, not a file";
    return false;
  }
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISREG(st.st_mode)) return true;
    why = std::string(Kind(st.st_mode)) + ", not a regular file: left as it is";
    return false;
  }
  if (errno != ENOENT && errno != ENOTDIR) {
    why = ErrorText(errno);
    return false;
  }
  const std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
  if (::stat(dir.c_str(), &st) != 0) {
    why = errno == ENOENT ? "the folder " + dir + " does not exist" : "the folder " + dir + ": " + ErrorText(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    why = dir + " is not a folder";
    return false;
  }
  return true;
}

bool WriteOutputs(std::span<const Output> outputs, std::string& why) {
  for (const Output& o : outputs)
    if (!CheckOutput(o.path, why)) return false;
  SignalsHeld held;
  // Natively each output after the first is written and flushed on a thread
  // of its own meanwhile (made here, so it holds the signals back too).
  std::vector<std::optional<std::string>> tmps(outputs.size());
  std::vector<int> errs(outputs.size(), 0);
  auto stage = [&](size_t i) {
    tmps[i] = Stage(outputs[i].path, outputs[i].bytes.data(), outputs[i].bytes.size(), errs[i]);
  };
#if defined(__EMSCRIPTEN__)
  for (size_t i = 0; i < outputs.size(); ++i) stage(i);
#else
  std::vector<std::thread> others;
  try {
    for (size_t i = 1; i < outputs.size(); ++i) others.emplace_back(stage, i);
  } catch (const std::system_error&) {
    // No thread to be had: the rest are written here, after the others.
  }
  for (size_t i = 0; i < outputs.size(); ++i)
    if (i == 0 || i > others.size()) stage(i);
  for (std::thread& t : others) t.join();
#endif
  std::vector<std::string> staged;
  auto discardFrom = [&](size_t first) {
    for (size_t i = first; i < staged.size(); ++i) ::unlink(staged[i].c_str());
  };
  for (size_t i = 0; i < outputs.size(); ++i)
    if (tmps[i]) staged.push_back(std::move(*tmps[i]));
  for (size_t i = 0; i < outputs.size(); ++i)
    if (!tmps[i]) {
      why = "cannot write: " + ErrorText(errs[i]);
      discardFrom(0);
      return false;
    }
  // Looked at again: the targets may have changed while the data was written.
  for (const Output& o : outputs)
    if (!CheckOutput(o.path, why)) {
      discardFrom(0);
      return false;
    }
  for (size_t i = 0; i < outputs.size(); ++i)
    if (std::rename(staged[i].c_str(), outputs[i].path.c_str()) != 0) {
      why = "cannot put the file in place: " + ErrorText(errno);
      discardFrom(i);
      return false;
    }
  return true;
}

}  // namespace Files
